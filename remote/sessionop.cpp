/*
 * Each remote operation swaps its own progress window into the shared SessionProgressWnd, and its
 * destructor puts the earlier one back, so nested operations must end in reverse order of their
 * start. The two free functions need no operation object: one writes to whichever progress is
 * current, the other logs to the main window.
 */
#include "remote/sessionop.h"

#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "platform/win16/user.h"
#include "remote/ftpsession.h"

TSessionOperation::TSessionOperation(HWND owner, TProtoFtp& transport, const char* action, TProtoFtp* second)
    : progress_(owner, 1), previous_(SessionProgressWnd)
{
    SessionProgressWnd = &progress_;
    progress_.ClearCancel();
    progress_.ShowAction(action);
    cancel_.Transport = &transport;
    cancel_.SecondTransport = second;
    cancel_.OwnerWindow = owner;
    cancel_.InstallOn(progress_, second != nullptr ? &tcancelobj::AbortBoth : &tcancelobj::AbortConnection);
}

TSessionOperation::~TSessionOperation()
{
    SessionProgressWnd = previous_;
}

HWND TSessionOperation::Window(HWND owner) const
{
    const HWND shown = progress_.Window();
    return shown != 0 ? shown : owner;
}

void SessionShowNames(const std::string& from, const std::string& to)
{
    if (SessionProgressWnd != nullptr)
        SessionProgressWnd->ShowNames(from.substr(0, 259), to.substr(0, 259));
}

void ReportRefusedName(const std::string& name)
{
    std::string line = "Name refused, not written: " + name;
    // The unsigned cast keeps bytes from 0x80 up, which a signed char would make negative and turn
    // into '?'.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    // SendMessage returns only after the line is handled, so the pointer into the local string
    // stays valid; a posted message would outlive it.
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, WM_FTPLOGLINE, LogWarning, reinterpret_cast<LPARAM>(line.c_str()));
}
