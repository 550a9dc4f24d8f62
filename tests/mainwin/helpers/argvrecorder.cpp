// A small program for the user-command tests: writes each of its arguments on a line of its own
// into "argv.txt" in its working folder, then ends.
#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    std::ofstream out("argv.txt.part");
    for (int i = 1; i < argc; ++i)
        out << argv[i] << '\n';
    out.close();
    std::rename("argv.txt.part", "argv.txt");
    return 0;
}
