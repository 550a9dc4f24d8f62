// The result codes and the percent-progress protocol shared by every unpacking engine.
#include "archive/unpackres.h"

#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"

// ---- constants ----

namespace {

constexpr DWORD reportInterval = 200;    // ms between two throttled reports
constexpr DWORD staleBusyTime = 30000;   // ms without a message pump that frees a busy flag

bool busyFlag = false;
bool pumpNoted = false;
DWORD lastPump = 0;

DWORD Now(DWORD (*ticks)())
{
    return ticks ? ticks() : GetTickCount();
}

} // namespace

// ---- result codes ----

int UnpackResultTextNumber(UnpackResult result, bool haveMemberName)
{
    switch (result) {
    case UnpackBusy: return 182;
    case UnpackCrcError: return haveMemberName ? 176 : 622;
    case UnpackWriteError: return 178;
    case UnpackReadError: return 30001;
    case UnpackBadHeader: return 165;
    case UnpackCancelled: return 14;
    case UnpackNotSupported: return 177;
    case UnpackEncrypted: return 179;
    default: return 0;
    }
}

// ---- percent progress ----

bool SendPercentMessage(const PercentProgressMessage& target, std::int16_t percent)
{
    if (target.Window != 0) {
        std::int16_t word = percent;
        SendMessage(target.Window, WM_COMMAND, target.CommandId, reinterpret_cast<LPARAM>(&word));
        return word == PercentStop;
    }
    if (target.CommandId != 0) {
        // The key stops the engine only while one of the program's own windows is active: the
        // window table holds this process's windows only, so any active window is ours.
        return (GetAsyncKeyState(target.CommandId) & 0x8000) != 0 && GetActiveWindow() != 0;
    }
    return false;
}

PercentReporter::PercentReporter(PercentProgressMessage target, TickSource ticks)
    : target_(target), ticks_(ticks)
{
}

void PercentReporter::Start()
{
    reported_ = false;
    (void)SendPercentMessage(target_, 0);
}

bool PercentReporter::ReportConsumed(std::uint64_t consumed, std::uint64_t total)
{
    if (total == 0)
        return false;
    DWORD now = Now(ticks_);
    if (reported_ && now - lastTick_ < reportInterval)
        return false;
    reported_ = true;
    lastTick_ = now;
    const std::uint64_t percent = consumed >= total ? 100 : consumed * 100 / total;
    return SendPercentMessage(target_, std::int16_t(percent));
}

bool PercentReporter::Finish()
{
    return SendPercentMessage(target_, 100);
}

// ---- busy guard ----

UnpackBusyGuard::UnpackBusyGuard(TickSource ticks)
{
    if (busyFlag) {
        if (!pumpNoted)
            return;
        DWORD now = Now(ticks);
        DWORD gap = now >= lastPump ? now - lastPump : lastPump - now;
        if (gap <= staleBusyTime)
            return;
        busyFlag = false;   // left over by a call that ended abnormally
    }
    busyFlag = true;
    entered_ = true;
}

UnpackBusyGuard::~UnpackBusyGuard()
{
    if (entered_)
        busyFlag = false;
}

void UnpackBusyGuard::NotePump(TickSource ticks)
{
    pumpNoted = true;
    lastPump = Now(ticks);
}

void UnpackBusyGuard::Reset()
{
    busyFlag = false;
    pumpNoted = false;
    lastPump = 0;
}
