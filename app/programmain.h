// The program's name for its message boxes; every window keeps the title the program gives it.
void SetProgramTitle();

// The program entry: the units' initialisation in their fixed order, the single-instance check,
// the start-up delay, the start-up programs when the file manager is the Windows shell, the main
// form and the message loop.
#pragma once

#include <memory>
#include <span>

class QApplication;

// One unit of the program with its initialisation, in the order the program start calls them.
struct ProgramUnit {
    const char* name;
    void (*init)();
};

// The units' initialisation order: the one list every unit's start-up call goes into.
std::span<const ProgramUnit> ProgramUnits();

// Calls each unit's initialisation, in the order of ProgramUnits.
void InitProgramUnits();

// Sets the main window's hook through which the later subsystems register their command rows.
void InstallLaterCommandUnits();

// The program's name for its message boxes; every window keeps the title the program gives it.
void SetProgramTitle();

// The application object with the program's look: the classic style and the default form font,
// as every form of the program is laid out for.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

// The program entry: returns the exit code (0).
int MainProgram(int argc, char** argv);
