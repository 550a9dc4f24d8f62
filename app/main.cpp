// The program's entry point: the program start of the file manager.
#include "foundation/programstart.h"

int main(int argc, char** argv)
{
    return MainProgram(argc, argv);
}
