// Running the outside packers: the steps of a command started in order and waited for while the
// program's messages are dispatched, Cancel that stops a running packer, and the messages of their
// exit codes.
#pragma once

#include <functional>
#include <vector>

#include "archive/extpack.h"
#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

// Starts the steps in order, each waited for; the first that cannot start or ends nonzero ends
// them. Start failure: its text (627 for a missing program) reported through the engine
// questions, and PackerNotStarted; the caller
// deletes its list files, then opens the packer options (OpenPackerOptions). Else the last exit
// code, or PackerCancelled. progress: where the user's Cancel is seen (cleared first).
int RunPackerSteps(HWND window, const std::vector<ExtStep>& steps, EngineProgress& progress);
// The packer page of the options (WM_EXECCOMMAND 491 to the main window).
void OpenPackerOptions();
// Waits for a started packer while the messages are dispatched, and takes its exit code. Cancel
// (seen through progress) stops the program (SIGTERM, then waits for it), shows "User abort!"
// and gives PackerCancelled.
int WaitForDosTask(HANDLE process, EngineProgress& progress);
// A call between the wait's slices, for a test that presses Cancel once the packer runs (empty:
// none).
void SetDosTaskWaitHookForTests(std::function<void()> hook);

// The exit message of a packer: kind = packer type (packing, deleting, repacking) or type + 1000
// (unpacking, testing). Nothing for code 0 or -1; ZIP unpacking's 1 is a warning that sets the
// code to 0.
void PackerExitMessage(HWND window, int kind, int& code, ExtSyntax syntax = ExtSyntax::None);
// The numbered text of a code (0: none; a warning row keeps its number, see above).
// The rows of 7z and unar (syntax) give the same texts for their own codes.
int PackerExitTextNumber(int kind, int code, ExtSyntax syntax = ExtSyntax::None);
// A start failure (the message shown, the packer options opened) and a Cancel (the program stopped,
// "User abort!" shown) as RunPackerSteps gives them.
constexpr int PackerNotStarted = -2;
constexpr int PackerCancelled = -1;
// LHA's exit code 1 (a warning) counts as success.
inline int NormalizeExitCode(PackerTypeCode type, int code) { return type == PackerLzh && code == 1 ? 0 : code; }
