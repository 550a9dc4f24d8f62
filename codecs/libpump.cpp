// Message pumping and percentage reports of the codec libraries.
#include "codecs/libpump.h"

#include "platform/win16/dialogs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

namespace kvcodecs {

void LetMessagesRun(HWND progressWindow)
{
    // Messages for the progress window go through the dialog manager, so that its Esc and Enter
    // reach its Cancel.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (progressWindow != 0 && IsDialogMessage(progressWindow, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

bool SendPercentWord(HWND window, WORD commandId, std::int16_t& percent)
{
    SendMessage(window, WM_COMMAND, commandId, reinterpret_cast<LPARAM>(&percent));
    return percent == -1;
}

bool StopKeyHeld(WORD virtualKey)
{
    // One process is one task here: any active window of the process is one of the caller's.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0 && GetActiveWindow() != 0;
}

}  // namespace kvcodecs

namespace kvcodecs {

bool SendPercentLong(HWND window, WORD commandId, DWORD& percent)
{
    SendMessage(window, WM_COMMAND, commandId, reinterpret_cast<LPARAM>(&percent));
    return percent == 0x0000FFFFu;
}

}  // namespace kvcodecs
