// The run time's services that the program's units rely on: the exit chain and the program's
// parameters.
#pragma once

#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// An exit routine. Each unit that owns memory, loaded libraries or temporary files chains one in
// front of the routine registered before it; at program end they run last-registered first.
using ExitRoutine = void (*)();

// Chains an exit routine (the same routine twice runs twice, as a chain does).
void AddExitProc(ExitRoutine routine);
// Runs the chain: each routine is taken off before it runs, so one that registers another or
// that ends the program does not run twice.
void RunExitProcs();

// The program's parameters as the run time hands them out: ParamStr(0) is the program file,
// ParamStr(1 .. ParamCount) the parameters; an index out of range gives an empty text.
void SetProgramParameters(const std::vector<std::string>& parameters);
int ParamCount();
std::string ParamStr(int index);
