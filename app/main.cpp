// The program's entry point.
//
// FIXME: the program start (unit initialisation, command line, main window) is not built yet;
// until then the entry only reports what this build holds.
#include <cstdio>

int main()
{
    std::printf("Korvane: the foundation libraries are built; the main window is not built yet.\n");
    return 0;
}
