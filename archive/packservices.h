// What the built-in packers need of the panels, the file operations and the main window: one table
// of calls, filled with plain defaults here. The subsystems that own these services put their own
// calls in at start; tests put in scripted answers.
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
    // FIXME: the file operations' overwrite dialog (AskOverwrite) fills this; until then every
    // question answers Cancel, so that nothing is replaced without the user's word.
    std::function<OverwriteAnswer(OverwriteQuestion& q, std::string& renamedTo)> AskOverwrite;
    // FIXME: the file operations' ReadOverwriteConfirmations fills this; 0 until then.
    std::function<WORD()> ReadOverwriteConfirmations;
    // The read-error box: beeps and asks with the buttons that AddSkipAllButton gives.
    // FIXME: AddSkipAllButton of the file operations builds the button row; the default here asks
    // through the foundation's choice box with the same four buttons.
    std::function<ReadErrorAnswer(HWND owner, const std::string& text)> AskReadError;
    // FIXME: the panels' ProcessPendingMessages; the default dispatches the posted messages.
    std::function<void()> ProcessPendingMessages;
    // FIXME: the file operations' SetProgressFromTo; the default shows the target as the
    // progress text.
    std::function<void(HWND progress, const std::string& from, const std::string& to)> SetProgressFromTo;
    // FIXME: the panel accessors of the main window: the active panel's folder (default: the
    // current folder), deselecting its entries, and applying the queued tree changes.
    std::function<std::string()> ActivePanelPath;
    std::function<void()> DeselectActivePanel;
    std::function<void()> ApplyTreeChanges;
    // FIXME: the tree-file queue's TreeDirRemoved; nothing until it is built.
    std::function<void(const std::string& folder)> TreeDirRemoved;
    // The disk prompt of a spanned write (ZipAskForDisk): true for OK. Tests move each volume aside.
    std::function<bool(int diskIndex)> AskForDisk;
    // Bytes one volume of a spanned set may hold, as a full disk would refuse more; 0 = no cap.
    std::int64_t VolumeCap = 0;
};

PackServicesTable& PackServices();
// Back to the defaults (tests call it in their fixtures).
void ResetPackServices();
