// The program's dialogs for the questions of every operation: the foundation's boxes, with the
// file operations' own overwrite box (both files with size, date, time and version, the Rename
// and Append buttons where allowed, the append warning), owned by the operation's progress
// window. Installed once at start; the engines only ask through their run.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

class FileDialogs : public DialogQuestions {
public:
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override;

protected:
    HWND Owner() const override;
};

// The text of the overwrite box for the question (its lines, as the user sees them).
std::string OverwriteBoxText(const OverwriteQuestion& question);

// The overwrite box itself: 101.. for its buttons (Overwrite, Overwrite all, Skip, Cancel,
// Overwrite all older, Skip all, Rename, Append), 2 when closed; an Append the user takes back at
// the warning asks again.
int ShowOverwriteBox(HWND owner, const OverwriteQuestion& question);
