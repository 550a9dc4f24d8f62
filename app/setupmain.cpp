// The setup program's entry point: installs Korvane from the folder it is started from.
#include "install/setupwindow.h"

int main(int argc, char** argv)
{
    return InstallerMain(argc, argv);
}
