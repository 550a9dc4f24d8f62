// The program's entry point: the program start of the file manager.
#include "app/programmain.h"

int main(int argc, char** argv)
{
    return MainProgram(argc, argv);
}
