// A box planted behind a message: a window the program makes shows a box on a message of its
// own, and an engine posts that message to a window. check-engine-links must follow the message
// to the window's procedure and fail.
#include "foundation/enginequestions.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

constexpr UINT WM_PLANTED = WM_USER + 901;

}  // namespace

HWND MakePlantedWindow()
{
    auto procedure = [](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_PLANTED)
            return MessageBox(window, "planted", "planted", MB_OK);
        return DefWindowProc(window, message, w, l);
    };
    return kvwin::CreateHandle("PlantedWindow", "", procedure);
}

void PlantedMessageEngine(EngineRun& run, HWND window)
{
    (void)run;
    PostMessage(window, WM_PLANTED, 0, 0);
}
