// The messages of a program start that failed, and the Browse button of the edit lines that name
// a program or a file.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

class TEdit;

// The text for a program start's error code (below 32), else empty; ReportExecError shows it in
// a box over window and gives the code back; a file that was not found is named when given.
std::string ExecErrorText(int result);
// The same for a packer: codes 2 and 3 say that the packer itself was not found.
std::string PackerExecErrorText(int result);
int ReportExecError(HWND window, int result, const std::string& file = std::string());
// The same for a packer, reported through the operation's questions (TheEngineQuestions).
int ReportPackerExecError(HWND window, int result);
// The open-file dialog ("Browse") in the folder of the edit's text, which becomes the current
// directory, with mask as its filter; the chosen file replaces the edit's text (true).
bool BrowseIntoEdit(TEdit* edit, const char* mask, bool prefer32);
