// The run time's exit chain and parameters.
#include "foundation/runtime.h"

#include "platform/host/globalreset.h"
#include "platform/win16/sysinfo.h"

namespace {

std::vector<ExitRoutine>& Chain()
{
    static std::vector<ExitRoutine> chain;
    return chain;
}

std::vector<std::string>& Parameters()
{
    static std::vector<std::string> parameters;
    return parameters;
}

}  // namespace

// ---- the exit chain ----

void AddExitProc(ExitRoutine routine)
{
    if (routine != nullptr)
        Chain().push_back(routine);
}

void RunExitProcs()
{
    while (!Chain().empty()) {
        const ExitRoutine routine = Chain().back();
        Chain().pop_back();
        routine();
    }
}

// ---- parameters ----

void SetProgramParameters(const std::vector<std::string>& parameters)
{
    Parameters() = parameters;
}

int ParamCount()
{
    return static_cast<int>(Parameters().size());
}

std::string ParamStr(int index)
{
    if (index == 0) {
        char name[MAX_PATH];
        GetModuleFileName(0, name, sizeof(name));
        return name;
    }
    if (index < 1 || index > ParamCount())
        return std::string();
    return Parameters()[static_cast<size_t>(index - 1)];
}

namespace {
// A fresh process: no exit routine chained (none runs), no parameters handed over.
const kvhost::GlobalReset kRuntimeResetRegistered(
    kvhost::ResetStage::Foundation, [] {
        Chain().clear();
        Parameters().clear();
    });
}  // namespace
