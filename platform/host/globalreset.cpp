#include "platform/host/globalreset.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kvhost {

namespace {

std::vector<std::pair<ResetStage, ResetRoutine>>& Routines()
{
    // Never destroyed: units of other modules take their routines off at their own exit.
    static auto* routines = new std::vector<std::pair<ResetStage, ResetRoutine>>;
    return *routines;
}

}  // namespace

void RegisterGlobalReset(ResetStage stage, ResetRoutine routine)
{
    if (routine != nullptr)
        Routines().emplace_back(stage, routine);
}

void UnregisterGlobalReset(ResetRoutine routine)
{
    auto& r = Routines();
    std::erase_if(r, [routine](const auto& entry) { return entry.second == routine; });
}

void ResetGlobalState()
{
    // A copy in stage order: a routine may register another unit's routine while it runs.
    auto routines = Routines();
    std::stable_sort(routines.begin(), routines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [stage, routine] : routines)
        routine();
}

}  // namespace kvhost
