// The contract of every engine that extracts or tests one archive member: one UnpackResult,
// and percentage reports to a progress window (or a polled key) that can ask it to stop.
#pragma once

#include <cstdint>

#include "foundation/unpackresult.h"
#include "foundation/mainmsgs.h"
#include "platform/win16/wintypes.h"

// The numbered text an extraction command shows for a result (0 = none).
int UnpackResultTextNumber(UnpackResult result, bool haveMemberName);

// A test run never reports a write error: the test entry points turn a 2 into 0.
constexpr UnpackResult TestRunResult(UnpackResult result)
{
    return result == UnpackWriteError ? UnpackOk : result;
}

// Where an engine sends its percentages. With a window, WM_COMMAND goes to it with wParam the
// command identifier and lParam pointing to a 16-bit percent word, into which the receiver
// writes -1 to stop. With no window, a non-zero identifier is a virtual-key code that is polled
// (it stops only while one of the program's own windows is active). With both 0 the engine
// runs without reports and cannot be stopped.
struct PercentProgressMessage {
    HWND Window = 0;
    WORD CommandId = 0;
};

constexpr WORD ProgressPercentCommand = PC_SETPERCENT;  // the progress window's first bar
constexpr WORD ProgressEscapeKey = 27;        // polled when no progress window is shown
constexpr std::int16_t PercentStop = -1;

// Sends one percentage; true when the receiver asked to stop.
bool SendPercentMessage(const PercentProgressMessage& target, std::int16_t percent);

// The reporting state of one member. A clock can be injected for tests.
class PercentReporter {
public:
    using TickSource = DWORD (*)();

    explicit PercentReporter(PercentProgressMessage target, TickSource ticks = nullptr);

    // At the start of a member: sends 0; the answer is not examined.
    void Start();
    // The unzip and gunzip rule: before each refill of the input buffer, at most once every
    // 200 ms, percentage = consumed x 100 / total (at most 100), nothing when total is 0.
    // True when the receiver asked to stop.
    [[nodiscard]] bool ReportConsumed(std::uint64_t consumed, std::uint64_t total);
    // After a member that decoded without error: sends 100; true when the receiver asked to
    // stop (the engine then ends with UnpackCancelled and deletes its output).
    [[nodiscard]] bool Finish();

private:
    PercentProgressMessage target_;
    TickSource ticks_;
    bool reported_ = false;
    DWORD lastTick_ = 0;
};

// The busy guard shared by the unzip and gunzip engines, so that a ZIP and a gzip extraction
// cannot overlap while messages are pumped. A flag left set by a call that ended abnormally is
// taken as stale once no message pump has been noted for 30 seconds.
class UnpackBusyGuard {
public:
    using TickSource = DWORD (*)();

    // Enters the guard; Entered() is false when another extraction runs (answer UnpackBusy).
    explicit UnpackBusyGuard(TickSource ticks = nullptr);
    ~UnpackBusyGuard();
    UnpackBusyGuard(const UnpackBusyGuard&) = delete;
    UnpackBusyGuard& operator=(const UnpackBusyGuard&) = delete;

    [[nodiscard]] bool Entered() const { return entered_; }

    // Engines call this each time they dispatch pending messages.
    static void NotePump(TickSource ticks = nullptr);
    // For tests: forget the flag and the pump time.
    static void Reset();

private:
    bool entered_ = false;
};
