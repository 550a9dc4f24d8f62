// One remote operation's progress window: opened over the owner as the operation starts, made the
// session's progress for the operation's length (the transports' events show there, its Cancel
// aborts the transport, or both transports of a server-to-server copy, at once, even while one
// waits for a reply), and the previous one restored at the end.
#pragma once

#include <string>

#include "foundation/windowprogress.h"
#include "platform/win16/wintypes.h"
#include "remote/ftpsession.h"

class TSessionOperation {
public:
    TSessionOperation(HWND owner, TProtoFtp& transport, const char* action, TProtoFtp* second = nullptr);
    ~TSessionOperation();
    TSessionOperation(const TSessionOperation&) = delete;
    TSessionOperation& operator=(const TSessionOperation&) = delete;

    // The window a box of the operation is owned by: the progress window when it is up.
    [[nodiscard]] HWND Window(HWND owner) const;
    void ShowNames(const std::string& from, const std::string& to) { progress_.ShowNames(from, to); }
    void ShowText(const std::string& text) { progress_.ShowText(text); }
    void ShowPercent(int percent) { progress_.ShowPercent(percent, true); }
    // The operation's progress, for the run its engine asks through.
    [[nodiscard]] EngineProgress& Progress() { return progress_; }

private:
    ProgressWindowOnDemand progress_;
    EngineProgress* previous_ = nullptr;
    // Declared after the window: its handler leaves the window before the window closes.
    tcancelobj cancel_;
};

// The names of the file being moved, on the running operation's window.
void SessionShowNames(const std::string& from, const std::string& to);
// A name a peer gave that cannot stand on the local disk: a warning line in the connection log.
void ReportRefusedName(const std::string& name);
