// One list of the routines that put a unit's process-wide state back to how a fresh process has
// it: the drive table, caches of settings files, loaded texts, the exit chain, the window table.
//
// Each unit that keeps such state registers its own routine next to the state it resets (a
// static registration in its .cpp file), so the list grows with the units that are linked in and
// no header has to know the units above it. The test world calls ResetGlobalState before each
// test, so that no test sees what an earlier one left behind.
#pragma once

namespace kvhost {

// The order the routines run in: the host model first (a rebuilt drive table is what the later
// units read again), then the rest of the platform, the foundation and the subsystems above it.
enum class ResetStage { Host = 0, Platform = 1, Foundation = 2, Subsystem = 3 };

using ResetRoutine = void (*)();

// Adds a routine to the list, and takes it off again.
void RegisterGlobalReset(ResetStage stage, ResetRoutine routine);
void UnregisterGlobalReset(ResetRoutine routine);

// A unit's registration as a static object of its .cpp file:
//   const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetMyUnit);
// It goes off the list when its module is unloaded (a codec library carries its own copies of
// the foundation units), so the list never holds a routine of an unloaded library.
class GlobalReset {
public:
    GlobalReset(ResetStage stage, ResetRoutine routine) : routine_(routine)
    {
        RegisterGlobalReset(stage, routine);
    }
    ~GlobalReset() { UnregisterGlobalReset(routine_); }
    GlobalReset(const GlobalReset&) = delete;
    GlobalReset& operator=(const GlobalReset&) = delete;

private:
    ResetRoutine routine_;
};

// Runs every registered routine, stage by stage, each stage in registration order.
void ResetGlobalState();

}  // namespace kvhost
