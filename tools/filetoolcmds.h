// The file tools' commands of the main window: the front end that takes the entry under the
// cursor, asks for the target folder, runs the engine and shows its result.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"
#include "tools/combinefile.h"
#include "tools/decodefile.h"
#include "tools/encodefile.h"
#include "tools/splitfile.h"

// Command 560: splits the file under the cursor into numbered parts.
void RunFileToolSplit(HWND owner);
// Command 561: combines the part under the cursor and the parts that follow it.
void RunFileToolCombine(HWND owner);

// Command 562: encodes the file under the cursor (UUE, XXE or MIME base64).
void RunFileToolEncode(HWND owner);
// Command 563: decodes what the file under the cursor holds.
void RunFileToolDecode(HWND owner);

// Sends the panels that show this folder the re-read message (left 1, right 2).
void RereadPanelsShowing(HWND owner, const std::string& directory);

// The result's message, with the value named in the table filled in.
std::string CombineMessage(CombineResult result, const std::string& finalName, const std::string& inputName,
                           const std::string& target);

std::string SplitMessage(SplitResult result, const std::string& inputPath, const std::string& target);

// The encode and decode messages; empty for a result that shows none.
std::string EncodeMessage(EncodeResult result, const std::string& inputPath, const std::string& target);
std::string DecodeMessage(DecodeResult result, const std::string& inputPath, const std::string& target);

// Registers the rows of the tools' commands (run by the main window's later-units hook).
void InstallFileToolCommands();
