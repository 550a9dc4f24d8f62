// The program's entry point: the program start of the file manager, with the main window's
// form as its main form.
#include "foundation/programstart.h"
#include "mainwin/mainwin.h"

int main(int argc, char** argv)
{
    SetCreateMainFormHook(&CreateKorvaneMainForm);
    return MainProgram(argc, argv);
}
