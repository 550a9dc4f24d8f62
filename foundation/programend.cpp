#include "foundation/programend.h"

#include <algorithm>
#include <vector>

#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "platform/host/globalreset.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

namespace {

constexpr UINT kEndTimer = 13;
constexpr UINT kEndLookMs = 300;
constexpr UINT kReread = WM_USER + 3;   // WM_REREADPANELS

// The watched programs, each by a process handle of its own.
std::vector<HANDLE> Running;

void ResetProgramEnds()
{
    for (HANDLE h : Running)
        kvwin::CloseProcessHandle(h);
    Running.clear();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetProgramEnds);

// A task instance stands for the process its task keeps; process handles and instances have
// ranges of their own.
HANDLE OwnHandleOf(HANDLE process)
{
    if (kvwin::ProcessIdOf(process) != 0)
        return kvwin::DuplicateProcessHandle(process);
    const HANDLE kept = kvwin::ProcessOfTask(static_cast<HINSTANCE>(process));
    return kept != 0 ? kvwin::DuplicateProcessHandle(kept) : 0;
}

// The sides that show a local folder as a listing: a search result or a server's folder is not
// read again on its own.
WPARAM LocalListingSides()
{
    WPARAM bits = 0;
    for (PanelSide side : {LeftPanel, RightPanel})
        if (PanelState[side].ResultListMark == 0 && !PanelIsRemote(side) && AutoRereadAllowed(GetPanelDir(side)))
            bits |= side == LeftPanel ? 1 : 2;
    return bits;
}

}  // namespace

void RereadWhenProgramEnds(HANDLE process)
{
    if (process == 0)
        return;
    const HANDLE own = OwnHandleOf(process);
    if (own == 0)
        return;
    Running.push_back(own);
    if (MainFormHandle() != 0)
        SetTimer(MainFormHandle(), kEndTimer, kEndLookMs, nullptr);
}

void CheckEndedPrograms(HWND window)
{
    if (!IsWindowEnabled(window))
        return;
    const auto ended = std::stable_partition(Running.begin(), Running.end(), [](HANDLE h) {
        return kvwin::WaitForProcess(h, 0) == WAIT_TIMEOUT;
    });
    const bool any = ended != Running.end();
    for (auto it = ended; it != Running.end(); ++it)
        kvwin::CloseProcessHandle(*it);
    Running.erase(ended, Running.end());
    if (Running.empty())
        KillTimer(window, kEndTimer);
    if (any) {
        if (const WPARAM bits = LocalListingSides(); bits != 0)
            PostMessage(window, kReread, bits, 0);
    }
}
