#include "tools/multirenrun.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "archive/arctemp.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "remote/syncslots.h"
#include "viewer/viewerinstall.h"
#include "foundation/programstart.h"
#include "foundation/startconfig.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/codepage.h"

// ---- Constants -----------------------------------------------------------------------------

namespace {

constexpr int kTextDefinitionError = 1401;
constexpr int kTextDuplicates = 1404;
constexpr int kTextFailedBold = 1405;
constexpr int kTextNameExists = 1406;
constexpr int kTextUndoQuestion = 1407;
constexpr int kTextUndoFailed = 1408;
constexpr int kTextNot83 = 1414;
constexpr int kTextNoWindow = 116;
// How many temporary names a move aside tries, and where the counter wraps.
constexpr int kMoveAsideTries = 101;
constexpr int kMoveAsideWrap = 1000;
// The entry failed in the last run; it is drawn bold.
constexpr BYTE kFailedMark = efHighlight;

// ---- Program-wide state --------------------------------------------------------------------

RenameJournal journal;

void ResetMultiRenameRun()
{
    journal.Clear();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetMultiRenameRun);

// ---- Names ---------------------------------------------------------------------------------

std::string CaseKey(std::string name)
{
    if (!name.empty())
        AnsiUpper(name.data());
    return name;
}

std::string NamePart(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string{} : path.substr(0, cut + 1);
}

std::string Text(int number) { return LangStr(static_cast<WORD>(number)); }

// A warning box with the caption given (empty: the program's title).
Notice Warning(const std::string& caption, const std::string& text)
{
    Notice notice{text, caption, NoticeIcon::Warning, false};
    return notice;
}

// A Yes/No question; No is the default button when defaultNo.
Notice YesNoQuestion(const std::string& caption, const std::string& text, bool defaultNo)
{
    Notice notice{text, caption, NoticeIcon::Question, false};
    notice.defaultNo = defaultNo;
    return notice;
}

// A case-insensitive set of names.
using NameSet = std::set<std::string>;

// ---- One run -------------------------------------------------------------------------------

enum class EntryState { Pending, Renamed, Failed };

class RenameRun {
public:
    RenameRun(RenameRunState& state, EngineRun& run)
        : state_(state), run_(run),
          remote_(IsRemoteRenameFolder(state.Settings.Directory)),
          slot_(remote_ ? state.Settings.Directory[0] - '0' : -1),
          entries_(state.List.size()), temp_(state.List.size()), newNames_(state.List.size())
    {
    }

    RenameRunEnd Run();

private:
    bool LoadExistingNames();
    bool CheckEntries();
    void RenameLoop();
    bool RenameEntry(std::size_t i);
    bool RenameLocal(std::size_t i, const std::string& target);
    bool ResolveConflict(std::size_t i, const std::string& target);
    bool MoveAside(std::size_t j, const std::string& jTarget);
    bool Move(const std::string& source, const std::string& target, bool isDirectory);
    bool IsNameOfEntryFrom(std::size_t from, const std::string& name) const;
    std::string SourceOf(std::size_t i) const
    {
        return temp_[i].empty() ? EntryFullName(state_.Settings.Directory, state_.List[i]->Name) : temp_[i];
    }
    void MoveBackWaiting();  // finishes or returns the entries moved aside
    RenameRunEnd TakeResults();

    RenameRunState& state_;
    EngineRun& run_;
    const bool remote_;
    const int slot_;
    NameSet existing_;
    std::vector<std::string> remoteNames_;  // remote: the directory's names, case kept
    std::vector<EntryState> entries_;
    std::vector<std::string> temp_;      // where an entry waits, moved aside
    std::vector<std::string> newNames_;
    int waiting_ = 0;
    int tempCounter_ = 0;
    std::size_t handled_ = 0;  // entries the loop reached
    std::vector<std::string> strandedMessages_;
};

bool RenameRun::LoadExistingNames()
{
    const std::string& folder = state_.Settings.Directory;
    if (folder.empty())
        return true;
    if (remote_) {
        return ListSlotNames(slot_, remoteNames_);
    }
    NameSet listed;
    for (const auto& entry : state_.List)
        listed.insert(CaseKey(entry->Name));
    SearchRecord rec{};
    FsFindFirst((folder + "*.*").c_str(), faAnyFile & ~faVolumeID, rec);
    while (LastFileError == 0) {
        const std::string name = rec.Name;
        if (name != "." && name != ".." && listed.count(CaseKey(name)) == 0)
            existing_.insert(CaseKey(name));
        FsFindNext(rec);
    }
    FsFindClose(rec);
    LastFileError = 0;
    return true;
}

bool RenameRun::CheckEntries()
{
    NameSet targets;
    bool duplicateCheck = true;
    const std::string title = kApplicationTitle;
    for (std::size_t i = 0; i < state_.List.size(); ++i) {
        tfileitem& entry = *state_.List[i];
        entry.ExtFlags &= static_cast<BYTE>(~kFailedMark);
        std::string newName, target;
        if (!BuildNewName(state_.Settings, entry.Name, static_cast<int>(i), entry.Time, newName,
                          target)) {
            run_.Report(Warning(title, Text(kTextDefinitionError)));
            return false;
        }
        if (duplicateCheck && !targets.insert(CaseKey(target)).second) {
            if (!run_.YesNo(YesNoQuestion(target, Text(kTextDuplicates), true)))
                return false;
            duplicateCheck = false;
        }
        if (entry.Name.find('\\') == std::string::npos) {
            bool taken;
            if (remote_) {
                // A remote name counts as taken with the same case only, and only when no
                // entry of the list holds it (that one moves away first).
                taken = std::find(remoteNames_.begin(), remoteNames_.end(), newName) !=
                            remoteNames_.end() &&
                        std::none_of(state_.List.begin(), state_.List.end(),
                                     [&](const auto& e) { return e->Name == newName; });
            } else {
                taken = existing_.count(CaseKey(newName)) != 0;
            }
            if (taken) {
                run_.Report(Warning(newName, Text(kTextNameExists)));
                return false;
            }
        }
        if (!LongNameMode && !remote_) {
            char shortName[260] = {};
            std::snprintf(shortName, sizeof shortName, "%s", newName.c_str());
            FsMakeShortName(shortName);
            if (CaseKey(shortName) != CaseKey(newName)) {
                run_.Report(Warning(newName, Text(kTextNot83)));
                return false;
            }
        }
    }
    return true;
}

bool RenameRun::Move(const std::string& source, const std::string& target, bool isDirectory)
{
    // A drive's root or the folder shown (the tree view's root entry) keeps its name.
    std::string shown;
    if (IsGuardedPath(source, shown, isDirectory)) {
        run_.Report(GuardedFolderNotice(shown));
        return false;
    }
    LastFileError = 0;
    const WORD attributes = FsGetAttr(source.c_str());
    // Attributes that could not be read are left as they are, never set from nothing.
    const bool attributesRead = LastFileError == 0;
    // A folder is opened once and checked by that handle against the drive roots; with long names
    // it is renamed through its held parent, so nothing swapped on its path after the check can
    // bring a drive's root under the rename.
    std::optional<GuardedFolder> folder;
    if (isDirectory) {
        folder.emplace(HoldGuardedFolder(source));
        if (folder->root) {
            run_.Report(GuardedFolderNotice(ShownPathOf(source, ".")));
            return false;
        }
        if (folder->error != 0)
            return false;  // no longer the folder that was listed
    }
    LastFileError = 0;
    WORD error = 0;
    if (folder && LongNameMode) {
        error = kvhost::RenameEntryToExactName(folder->held.parent.Fd(), folder->held.name, target, false);
    } else {
        FsRename(source.c_str(), target.c_str());
        error = LastFileError;
    }
    const bool caseOnly = FolderPart(source) == FolderPart(target) &&
                          CaseKey(NamePart(source)) == CaseKey(NamePart(target));
    if (error != 0 && caseOnly)
        error = kvhost::RenameToExactName(source, target, false);
    if (error == 0 && caseOnly) {
        // A rename of the letter case counts only when the folder now lists the new name.
        bool readsBack = false;
        SearchRecord rec{};
        FsFindFirst((FolderPart(target) + "*.*").c_str(), faAnyFile & ~faVolumeID, rec);
        while (LastFileError == 0 && !readsBack) {
            readsBack = NamePart(target) == rec.Name;
            FsFindNext(rec);
        }
        FsFindClose(rec);
        error = readsBack ? 0 : 5;
    }
    LastFileError = 0;
    if (error != 0)
        return false;
    WORD newAttributes = attributes;
    if (!isDirectory && SetArchiveBitOnRename != 0)
        newAttributes |= faArchive;
    if (attributesRead && newAttributes != attributes)
        FsSetAttr(target.c_str(), newAttributes);
    LastFileError = 0;
    journal.OldNames.push_back(source);
    journal.NewNames.push_back(target);
    return true;
}

bool RenameRun::IsNameOfEntryFrom(std::size_t from, const std::string& name) const
{
    const std::string key = CaseKey(name);
    for (std::size_t k = from; k < state_.List.size(); ++k)
        if (CaseKey(state_.List[k]->Name) == key)
            return true;
    return false;
}

bool RenameRun::MoveAside(std::size_t j, const std::string& jTarget)
{
    const std::string folder = FolderPart(jTarget);
    std::string base = NamePart(jTarget);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    for (int tries = 0; tries < kMoveAsideTries; ++tries) {
        const std::string name = base + "." + std::to_string(tempCounter_);
        tempCounter_ = (tempCounter_ + 1) % kMoveAsideWrap;
        // The current entry counts among the list's names: its own name is about to be free
        // for the holder of its target, never for a temporary name.
        if (FsExists((folder + name).c_str()) || IsNameOfEntryFrom(handled_, name)) {
            LastFileError = 0;
            continue;
        }
        LastFileError = 0;
        if (!Move(SourceOf(j), folder + name, state_.List[j]->IsDirectory()))
            return false;
        temp_[j] = folder + name;
        ++waiting_;
        return true;
    }
    return false;
}

bool RenameRun::ResolveConflict(std::size_t i, const std::string& target)
{
    const std::string wanted = state_.Settings.Directory.empty() ? target : newNames_[i];
    std::size_t j = i + 1;
    while (j < state_.List.size() && CaseKey(state_.List[j]->Name) != CaseKey(wanted))
        ++j;
    if (j >= state_.List.size() || entries_[j] != EntryState::Pending)
        return false;
    std::string jName, jTarget;
    if (!BuildNewName(state_.Settings, state_.List[j]->Name, static_cast<int>(j),
                      state_.List[j]->Time, jName, jTarget))
        return false;
    const bool isDirectory = state_.List[i]->IsDirectory();
    if (Move(SourceOf(j), jTarget, state_.List[j]->IsDirectory())) {
        if (!temp_[j].empty()) {
            temp_[j].clear();
            --waiting_;
        }
        newNames_[j] = jName;
        entries_[j] = EntryState::Renamed;
        return Move(SourceOf(i), target, isDirectory);
    }
    // j's target held by a file outside the rest of the list (the current entry counts among
    // the list: in a swap, j's target is the current entry's own name).
    if (FsExists(jTarget.c_str()) && !IsNameOfEntryFrom(i, NamePart(jTarget))) {
        LastFileError = 0;
        return false;
    }
    LastFileError = 0;
    if (!temp_[j].empty() || !MoveAside(j, jTarget))
        return false;
    return Move(SourceOf(i), target, isDirectory);
}

bool RenameRun::RenameLocal(std::size_t i, const std::string& target)
{
    // An entry that waits under a temporary name starts from there; its target may still be
    // held by a later entry, which then moves first.
    const bool wasWaiting = !temp_[i].empty();
    if (!Move(SourceOf(i), target, state_.List[i]->IsDirectory()) && !ResolveConflict(i, target))
        return false;
    if (wasWaiting) {
        temp_[i].clear();
        --waiting_;
    }
    return true;
}

bool RenameRun::RenameEntry(std::size_t i)
{
    tfileitem& entry = *state_.List[i];
    std::string newName, target;
    if (!BuildNewName(state_.Settings, entry.Name, static_cast<int>(i), entry.Time, newName,
                      target))
        return false;
    newNames_[i] = newName;
    run_.Progress().ShowNames(entry.Name, newName);
    if (newName == NamePart(entry.Name))
        return true;
    if (!remote_)
        return RenameLocal(i, target);
    if (std::find(remoteNames_.begin(), remoteNames_.end(), newName) != remoteNames_.end())
        return false;
    if (!RenameOnSlot(slot_, entry.Name, newName))
        return false;
    journal.OldNames.push_back(entry.Name);
    journal.NewNames.push_back(newName);
    std::replace(remoteNames_.begin(), remoteNames_.end(), entry.Name, newName);
    return true;
}

void RenameRun::RenameLoop()
{
    const std::size_t count = state_.List.size();
    for (std::size_t i = 0; i < count; ++i) {
        handled_ = i;
        if (entries_[i] == EntryState::Pending)
            entries_[i] = RenameEntry(i) ? EntryState::Renamed : EntryState::Failed;
        handled_ = i + 1;
        const int percent = static_cast<int>((i * 100 + count / 2) / count);
        if (run_.Progress(percent) && waiting_ == 0)
            break;
    }
}

// An entry still under a temporary name (a rename failed after its move aside) takes its new
// name after all when that is free now, else goes back to its old name; when both are taken,
// the failure message names its old and its temporary name.
void RenameRun::MoveBackWaiting()
{
    for (std::size_t j = 0; j < temp_.size(); ++j) {
        if (temp_[j].empty())
            continue;
        std::string newName, target;
        if (BuildNewName(state_.Settings, state_.List[j]->Name, static_cast<int>(j),
                         state_.List[j]->Time, newName, target) &&
            Move(temp_[j], target, state_.List[j]->IsDirectory())) {
            newNames_[j] = newName;
            entries_[j] = EntryState::Renamed;
            temp_[j].clear();
            --waiting_;
            continue;
        }
        const std::string old = EntryFullName(state_.Settings.Directory, state_.List[j]->Name);
        if (Move(temp_[j], old, state_.List[j]->IsDirectory())) {
            // The move aside and its return cancel out in the journal.
            journal.OldNames.resize(journal.OldNames.size() - 1);
            journal.NewNames.resize(journal.NewNames.size() - 1);
            for (std::size_t k = journal.NewNames.size(); k-- > 0;)
                if (journal.NewNames[k] == temp_[j] && journal.OldNames[k] == old) {
                    journal.OldNames.erase(journal.OldNames.begin() + static_cast<long>(k));
                    journal.NewNames.erase(journal.NewNames.begin() + static_cast<long>(k));
                    break;
                }
        } else {
            strandedMessages_.push_back(old + " -> " + temp_[j]);
        }
        temp_[j].clear();
        entries_[j] = EntryState::Failed;
        --waiting_;
    }
}

RenameRunEnd RenameRun::TakeResults()
{
    RenameEntries stayed, renamed;
    bool failed = false;
    for (std::size_t i = 0; i < state_.List.size(); ++i) {
        std::unique_ptr<tfileitem>& entry = state_.List[i];
        entry->NewName.reset();
        if (entries_[i] == EntryState::Renamed) {
            // An entry renamed in a conflict step ahead of its turn counts too, also when the
            // run ended before that turn: its file has the new name.
            const std::string name = FolderPart(entry->Name) + newNames_[i];
            if (!remote_)
                NoteEntryMoved(EntryFullName(state_.Settings.Directory, entry->Name),
                               EntryFullName(state_.Settings.Directory, name));
            entry->SetName(name.c_str());
            renamed.push_back(std::move(entry));
            continue;
        }
        if (entries_[i] == EntryState::Failed) {
            entry->ExtFlags |= kFailedMark;
            failed = true;
        }
        stayed.push_back(std::move(entry));
    }
    state_.List = std::move(stayed);
    if (!renamed.empty()) {
        state_.Renamed = std::move(renamed);
        state_.HasRenamed = true;
    }
    if (!failed)
        return RenameRunEnd::Done;
    std::string text = Text(kTextFailedBold);
    for (const std::string& line : strandedMessages_)
        text += "\r\n" + line;
    run_.Report(Warning(kApplicationTitle, text));
    return RenameRunEnd::Failed;
}

RenameRunEnd RenameRun::Run()
{
    if (state_.List.empty())
        return RenameRunEnd::Nothing;
    if (!LoadExistingNames() || !CheckEntries())
        return RenameRunEnd::Refused;
    if (remote_) {
        // A command wakes the connection (and finds out whether it still lives).
        (void)SyncSlotCommand(slot_, "PWD");
        if (run_.Questions().AskReconnect(slot_) < 0)
            return RenameRunEnd::Refused;
    }
    journal.Clear();
    RenameLoop();
    MoveBackWaiting();
    return TakeResults();
}

}  // namespace

// ---- Public functions ----------------------------------------------------------------------

RenameJournal& RenameUndoLists() { return journal; }

bool IsRemoteRenameFolder(const std::string& folder)
{
    return !folder.empty() && folder[0] >= '0' && folder[0] <= '9';
}

RenameRunEnd RunMultiRename(RenameRunState& state, EngineRun& run)
{
    RenameRun rename(state, run);
    return rename.Run();
}

namespace {

constexpr int kUndoListedPairs = 10;
constexpr std::size_t kUndoQuestionRoom = 511;
constexpr int kResultListTries = 1000;

std::string UndoQuestion()
{
    std::string text = Text(kTextUndoQuestion) + "\r\n\r\n";
    const std::size_t pairs = journal.OldNames.size();
    for (std::size_t k = 0; k < pairs && k < kUndoListedPairs; ++k)
        text += NamePart(journal.OldNames[k]) + " -> " + NamePart(journal.NewNames[k]) + "\r\n";
    if (pairs > kUndoListedPairs)
        text += "...";
    return kvwin::CutUtf8(text, kUndoQuestionRoom);
}

// One pair back: the new name to the old one, never over a file that took the old name since.
bool UndoPair(const std::string& folder, const std::string& oldName, const std::string& newName)
{
    if (IsRemoteRenameFolder(folder)) {
        return RenameOnSlot(folder[0] - '0', newName, oldName);
    }
    LastFileError = 0;
    FsRename(newName.c_str(), oldName.c_str());
    WORD error = LastFileError;
    if (error != 0 && FolderPart(oldName) == FolderPart(newName) &&
        CaseKey(NamePart(oldName)) == CaseKey(NamePart(newName)))
        error = kvhost::RenameToExactName(newName, oldName, false);
    LastFileError = 0;
    return error == 0;
}

std::string ResultListLines()
{
    std::string text;
    for (std::size_t k = 0; k < journal.OldNames.size(); ++k)
        text += "\"" + journal.OldNames[k] + "\" -> \"" + journal.NewNames[k] + "\"\r\n";
    return text;
}

}  // namespace

bool UndoLastRename(RenameRunState& state, EngineRun& run)
{
    if (journal.Empty())
        return false;
    if (!run.YesNo(YesNoQuestion(kApplicationTitle, UndoQuestion(), false)))
        return false;
    const std::size_t pairs = journal.OldNames.size();
    RenameJournal kept;
    bool failed = false;
    std::size_t k = pairs;
    while (k-- > 0) {
        run.Progress().ShowNames(NamePart(journal.NewNames[k]), NamePart(journal.OldNames[k]));
        if (!UndoPair(state.Settings.Directory, journal.OldNames[k], journal.NewNames[k])) {
            failed = true;
            kept.OldNames.insert(kept.OldNames.begin(), journal.OldNames[k]);
            kept.NewNames.insert(kept.NewNames.begin(), journal.NewNames[k]);
        }
        const int percent = static_cast<int>((pairs - k) * 100 / pairs);
        if (run.Progress(percent))
            break;
    }
    // A pair not reached by a stopped undo keeps its new name, so it stays in the journal too.
    const std::size_t notReached = k == static_cast<std::size_t>(-1) ? 0 : k;
    kept.OldNames.insert(kept.OldNames.begin(), journal.OldNames.begin(),
                         journal.OldNames.begin() + static_cast<long>(notReached));
    kept.NewNames.insert(kept.NewNames.begin(), journal.NewNames.begin(),
                         journal.NewNames.begin() + static_cast<long>(notReached));
    journal = std::move(kept);
    state.Renamed.clear();
    state.HasRenamed = false;
    if (failed) {
        run.Report(Warning(kApplicationTitle, Text(kTextUndoFailed)));
    } else {
        // Done: only the beep.
        run.Report(Notice{{}, {}, NoticeIcon::None, true});
    }
    return !failed;
}

std::string WriteRenameResultList()
{
    if (journal.Empty())
        return {};
    const std::string folder = GetArchiveTempDir();
    const std::optional<std::string> host = kvhost::HostPathOf(folder);
    if (folder.empty() || !host)
        return {};
    const std::string text = ResultListLines();
    for (int n = -1; n < kResultListTries; ++n) {
        char name[16] = "renlog.txt";
        if (n >= 0)
            std::snprintf(name, sizeof name, "renlog.%03d", n);
        kvhost::FolderHandle handle;
        if (kvhost::OpenFolderBelow(*host, {}, false, handle) != 0)
            return {};
        kvhost::NewFileInFolder file;
        if (file.Create(std::move(handle), name) != 0 || file.Write(text.data(), text.size()) != 0)
            return {};
        file.SetAttributes(faArchive);
        // Created new: a file of that name that is there (a viewer still holds it) stays.
        if (file.CommitIfAbsent() == 0)
            return folder + name;
    }
    return {};
}

std::optional<Notice> ShowRenameResultList(HWND owner)
{
    const std::string file = WriteRenameResultList();
    if (file.empty())
        return std::nullopt;
    // The viewer deletes a file of a temporary list when it closes.
    if (OpenViewerOnList(owner, ViewerFileOf(file, true)) != 0)
        return std::nullopt;
    Notice notice = Warning(kApplicationTitle, Text(kTextNoWindow));
    notice.beep = true;
    return notice;
}

void LoadRenamedForNextStep(RenameRunState& state)
{
    if (!state.HasRenamed)
        return;
    state.List = std::move(state.Renamed);
    state.Renamed.clear();
    state.HasRenamed = false;
}
