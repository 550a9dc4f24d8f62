// What the built-in packers need of the panels, the file operations and the main window: one table
// of calls, filled with plain defaults here; the main window puts in the panels' calls at start
// and a test that needs a scripted answer replaces one entry (ResetPackServices restores them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win16/wintypes.h"

// The answers of the overwrite question, as the writers use them.
enum class OverwriteAnswer { Replace, ReplaceAll, Skip, Cancel, Rename };

// One overwrite question: the entry that exists against the file that would replace it.
struct OverwriteQuestion {
    HWND owner = 0;
    std::string existingName;
    std::int64_t existingSize = -1;   // -1: its source cannot be found
    DWORD existingTime = 0;
    std::string newName;              // the source path
    std::int64_t newSize = 0;
    DWORD newTime = 0;
    WORD overwriteFlags = 0;
    bool allowRename = true;
    bool allowAppend = false;
};

// The answers of the read-error box (its buttons "&Skip", "R&etry", "S&kip all", "&Abort").
enum class ReadErrorAnswer { Skip, Retry, SkipAll, Abort };

struct PackServicesTable {
    // The overwrite question and the [Confirmation] start flags of the file operations, the active
    // panel's folder, deselecting it and applying the queued tree changes: the panels are built on
    // this unit and cannot be included here, so the main window's archive commands fill these once
    // at start. Until then a question answers Cancel (nothing is replaced without the user's word),
    // the folder is the current one and the rest does nothing.
    std::function<OverwriteAnswer(OverwriteQuestion& q, std::string& renamedTo)> AskOverwrite;
    std::function<WORD()> ReadOverwriteConfirmations;
    std::function<std::string()> ActivePanelPath;
    std::function<void()> DeselectActivePanel;
    std::function<void()> ApplyTreeChanges;
    // The read-error box: beeps and asks through the foundation's choice box with the buttons
    // "&Skip", "R&etry", "S&kip all", "&Abort".
    std::function<ReadErrorAnswer(HWND owner, const std::string& text)> AskReadError;
    // Dispatches the posted messages between blocks.
    std::function<void()> ProcessPendingMessages;
    // Shows the target as the progress window's text.
    std::function<void(HWND progress, const std::string& from, const std::string& to)> SetProgressFromTo;
    // A folder emptied by a move: the tree-file queue takes it.
    std::function<void(const std::string& folder)> TreeDirRemoved;
    // The disk prompt of a spanned write (ZipAskForDisk): true for OK. Tests move each volume aside.
    std::function<bool(int diskIndex)> AskForDisk;
    // Bytes one volume of a spanned set may hold, as a full disk would refuse more; 0 = no cap.
    std::int64_t VolumeCap = 0;
};

PackServicesTable& PackServices();
// Back to the defaults (tests call it in their fixtures).
void ResetPackServices();
