// The multi-rename run: the check pass before any rename, the rename loop that resolves chains
// and cycles of names within the list (renaming the holder of a target first, or moving it aside
// under a temporary name), the program-wide journal for a one-step undo and the result list.
//
// A rename never replaces a file: every rename is FsRename, which refuses an existing target. A
// run never ends with a file under a temporary name: an entry moved aside that could not be
// finished is moved back to its old name (or, when that is taken, named in the failure message).
//
// The run opens no dialog: it asks its questions, shows its messages and reports its progress
// (and learns of Cancel) through its engine run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/filelist.h"
#include "tools/multirenname.h"

// The entries of the tool, in the order the counter follows.
using RenameEntries = std::vector<std::unique_ptr<tfileitem>>;

// Every completed rename of the last run, in the order done (moves to temporary names included):
// full paths for local files, bare names for remote ones. It lives for the program's run.
struct RenameJournal {
    std::vector<std::string> OldNames;
    std::vector<std::string> NewNames;
    bool Empty() const { return OldNames.empty(); }
    void Clear()
    {
        OldNames.clear();
        NewNames.clear();
    }
};
RenameJournal& RenameUndoLists();

// What a run works on: the window's definition, its list and folder, and what the run leaves.
struct RenameRunState {
    RenameSettings Settings;
    RenameEntries List;
    // The entries the last run gave new names, under those names.
    RenameEntries Renamed;
    bool HasRenamed = false;
};

// The folder text names a remote connection slot (it begins with a digit).
bool IsRemoteRenameFolder(const std::string& folder);

enum class RenameRunEnd {
    Nothing,    // no list
    Refused,    // the check pass stopped the run before any rename
    Done,       // every entry handled
    Failed,     // some entries could not be renamed (they stay in the list, marked)
};

// Start: checks the whole list, then renames entry after entry.
// The progress shows the entry being renamed (From/To) and the share of the list done.
RenameRunEnd RunMultiRename(RenameRunState& state, EngineRun& run);
// Undo: asks, then undoes the journal from the last pair to the first. The pairs that could not
// be undone stay in the journal. False when nothing was undone (no journal, No, or all failed).
bool UndoLastRename(RenameRunState& state, EngineRun& run);
// Writes the journal as "renlog.txt" (or renlog.000 ...) in the archive temporary folder and
// returns its Windows path; empty when there is no journal or no file could be made.
std::string WriteRenameResultList();
// Result list: the file above, opened in the viewer (which deletes it when it closes); the notice
// to show when no viewer window opened.
std::optional<Notice> ShowRenameResultList(HWND owner);
// Next step: the entries of the last run become the list.
void LoadRenamedForNextStep(RenameRunState& state);
