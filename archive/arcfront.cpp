// The archive commands' front ends.
#include "archive/arcfront.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "archive/arccmds.h"
#include "archive/arctemp.h"
#include "archive/packprep.h"
#include "archive/packset.h"
#include "archive/unpacksel.h"
#include "archive/unzipdl.h"
#include "archive/zipdl.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/smallsvc.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"

namespace {

constexpr WORD kCmOptionsPackerPage = 491;  // the options dialog at its packer page
// Room for the target text, handed to both dialogs; UnpackSelectedCommand also cuts its incoming
// target to this length.
constexpr int kTargetRoom = 259;

PanelSide Other(PanelSide side) { return side == LeftPanel ? RightPanel : LeftPanel; }

// Without the service the answer is -1, which callers take as nothing to work on. A caller that
// gets past that check must call UndoSelection on each way out, so that an entry selected only for
// the command does not stay selected.
int SelectOrCursor(HWND window, PanelSide side)
{
    return PanelServices().selectCursorEntryIfNone ? PanelServices().selectCursorEntryIfNone(window, side) : -1;
}

// How many entries of the side a pack command packs: its selection, or the entry under the cursor
// selected for it; -1 (after a beep for an empty panel) when there is nothing to pack.
int CountToPack(HWND window, PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0) {
        MessageBeep(0);
        return -1;
    }
    return SelectOrCursor(window, side);
}

void UndoSelection(PanelSide side)
{
    if (PanelServices().undoCursorEntrySelection)
        PanelServices().undoCursorEntrySelection(side);
}

void UpdateStatus(PanelSide side)
{
    if (PanelServices().updatePanelStatus)
        PanelServices().updatePanelStatus(side);
}

// The language text is itself the format string, so it may hold at most one conversion, and that
// for an int. A result over 599 characters is cut.
std::string Formatted(WORD number, int count)
{
    char buffer[600];
    std::snprintf(buffer, sizeof buffer, LangStr(number), count);
    return buffer;
}

int AbsType(int type) { return type < 0 ? -type : type; }

// Compares with positive codes only, so a type that may carry a sign has to go through AbsType
// first, as AskPackTarget does.
bool InnerFolderAllowed(int type, bool tarToo)
{
    return type == PackerZip || type == PackerUc2 || type == PackerRar || (tarToo && type == PackerTar) ||
           (tarToo && type >= PackerPluginFirst);
}

void RefuseInnerFolder(HWND window)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(window, LangStr(181), kApplicationTitle, MB_OK | MB_ICONEXCLAMATION);
}

// What the pack dialog shows and answers: the target, the two ticks, the packer type (negative:
// taken from the target's name), the mode (1 copy, 3 move) and the password.
struct PackDialogChoice {
    std::string target;
    bool withPaths = true;
    bool recurse = true;
    int type = 0;
    int mode = 1;
    std::string password;
};

// The pack dialog for count entries, prepared: a folder inside the archive only where the packer
// takes one (tarToo: a TAR and a plugin's too), joined to the archive's name, and the target quoted
// as the dialog shows it. A refused folder gives 0 with no dialog; else the dialog's answer.
WORD AskPackTarget(HWND window, const std::string& inner, bool tarToo, int count, PackDialogChoice& choice)
{
    if (!inner.empty() && !InnerFolderAllowed(AbsType(choice.type), tarToo)) {
        RefuseInnerFolder(window);
        return 0;
    }
    if (!inner.empty())
        choice.target += "/" + inner;
    // Quoting comes after the join, so the archive and the folder inside it are quoted as one
    // target.
    choice.target = QuotedPackTarget(choice.target);
    bool separate = false;
    return ShowPackDialog(window, LangStr(105), choice.target, kTargetRoom, choice.withPaths, choice.recurse,
                          choice.type, choice.mode, count, nullptr, &choice.password, separate);
}

// Where the active archive panel's shown folder starts in its entries' names (0 at the root).
int InnerPrefixLength(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    const std::string full = GetPanelFullPath(side);
    if (list == nullptr || list->ArchivePathLen == 0 || full.size() <= std::size_t(list->ArchivePathLen) + 1)
        return 0;
    return static_cast<int>(full.size() - list->ArchivePathLen - 1);
}

// An unchanged value is not written, so a key missing from the settings stays missing and its
// default goes on applying.
void WriteBoolIfChanged(const char* key, bool now, bool before)
{
    if (now != before)
        WriteIniInt(now ? 1 : 0, key, "Packer");
}

}  // namespace

void FirstTimeZipStep(HWND window)
{
    // The very first archive command shows the packer settings once; the key is cleared first so
    // that the options dialog's own save (which clears it too) and a cancel both end the offer.
    if (ReadIniLong("Configuration", "FirstTimeZIP", 1, SettingsFilePath) == 0)
        return;
    WriteIniInt(0, "FirstTimeZIP", "Configuration");
    // SendMessage returns only when the window has handled the command, so the archive command
    // waits here; a posted message would let it run on at once.
    SendMessage(window, WM_EXECCOMMAND, kCmOptionsPackerPage, 0);
}

// Both confirmations count as on when their key is missing, and a flag is set only where the user
// turned the confirmation off. The two do not depend on the overwrite tick: with overwrite true,
// OverwriteReadonly 0 and OverwriteHidSys 1 the result is uoOverwrite | uoReadOnly.
BYTE UnpackOverwriteFlags(bool overwrite)
{
    BYTE flags = overwrite ? uoOverwrite : 0;
    if (ReadIniLong("Confirmation", "OverwriteReadonly", 1, SettingsFilePath) == 0)
        flags |= uoReadOnly;
    if (ReadIniLong("Confirmation", "OverwriteHidSys", 1, SettingsFilePath) == 0)
        flags |= uoHiddenSystem;
    return flags;
}

std::vector<PackListEntry> SelectedPackList(HWND window, PanelSide side, int prefixLength)
{
    std::vector<PackListEntry> out;
    // When nothing can be collected the result is an empty list, not an error.
    const std::unique_ptr<tfilecollection> list = CollectSelectedFiles(window, side, prefixLength, -1, false);
    if (!list)
        return out;
    for (int i = 0; i < list->Count(); ++i)
        out.push_back(PackListEntryOf(*list->At(i)));
    return out;
}

std::string UnpackTargetBesideArchive(const std::string& target, const std::string& folder)
{
    if (!target.empty() && target.compare(0, 2, "..") != 0)
        return target;
    std::string rest = target.size() > 2 ? target.substr(2) : std::string();
    // "..\x" is the folder x beside the archive: the folder already ends in '\'.
    while (!rest.empty() && rest[0] == '\\')
        rest.erase(0, 1);
    return PathWithBackslash(folder) + rest;
}

void UnpackSelectedCommand(const std::string& targetIn, HWND window)
{
    const PanelSide side = ActivePanel;
    const int count = SelectOrCursor(window, side);
    if (count < 0)
        return;
    FirstTimeZipStep(window);
    std::string target = targetIn.substr(0, kTargetRoom);
    if (!target.empty() && std::isdigit(static_cast<unsigned char>(target[0])))
        target = GetPanelDir(side);
    const std::string prompt = Formatted(98, count);
    const bool pathsBefore = ReadIniLong("Packer", "ExtractPathInZIP", 1, SettingsFilePath) != 0;
    const bool overwriteBefore = ReadIniLong("Packer", "UnZIPOverwrite", 0, SettingsFilePath) != 0;
    bool withPaths = pathsBefore, overwrite = overwriteBefore;
    // The dialog changes the target and both ticks in place, so the values from before are kept
    // apart for the comparison below. An answer other than 1 unpacks nothing and leaves these two
    // settings alone.
    if (ShowUnzipDialog(window, LangStr(104), prompt, target, kTargetRoom, withPaths, overwrite) == 1) {
        // The flags are built only now because they depend on the overwrite tick as the dialog
        // left it.
        const BYTE flags = UnpackOverwriteFlags(overwrite);
        target = UnpackTargetBesideArchive(target, GetPanelDirShort(side));
        UnpackFiles(ActiveArchivePanelView(), target, false, withPaths, flags, window);
        WriteBoolIfChanged("ExtractPathInZIP", withPaths, pathsBefore);
        WriteBoolIfChanged("UnZIPOverwrite", overwrite, overwriteBefore);
    }
    // Reached after a cancel too, since the cursor entry may have been selected before the dialog
    // opened.
    UndoSelection(side);
    UpdateStatus(side);
}

void PackToArchiveCommand(int mode, int typeIn, const std::string& targetIn, HWND window, int word)
{
    const PanelSide side = ActivePanel;
    std::string target = targetIn;
    if (!target.empty() && target.back() == '\\')
        target.pop_back();
    const int count = CountToPack(window, side);
    if (count < 0)
        return;
    FirstTimeZipStep(window);
    if (!LongNameMode)
        target = kvwin::UpperText(target);
    const PackOptions before = RememberedPackOptions();
    PackDialogChoice choice;
    choice.withPaths = before.withPaths;
    choice.recurse = before.recurse;
    choice.mode = mode;
    std::string inner;
    // C:\a.zip/docs splits into the archive C:\a.zip and the inner folder docs. The type has to be
    // found from the first part alone, so the split comes before GetArchiveType.
    if (const std::size_t slash = target.find('/'); slash != std::string::npos) {
        inner = target.substr(slash + 1);
        target.resize(slash);
    }
    // AbsType makes the sign of typeIn irrelevant: the dialog gets a negative type, marking it as
    // taken from the target. Only a typeIn of 0 leaves the choice to the archive's name.
    choice.type = -AbsType(typeIn);
    if (choice.type == 0)
        choice.type = -GetArchiveType(target.c_str());
    if (!IsSupportedPackerType(static_cast<PackerTypeCode>(AbsType(choice.type)))) {
        ShowNotSupported(window);
        UndoSelection(side);
        return;
    }
    choice.target = target;
    const WORD answer = AskPackTarget(window, inner, true, count, choice);
    // The type is tested again because the dialog may have changed it: 0 now means no packer, and
    // the selection goes to the plain copy or move with the mode and target as edited there.
    if (answer == 1 && choice.type != 0) {
        const std::vector<PackListEntry> entries = SelectedPackList(window, side, 0);
        PanelState[Other(side)].ListingCheckValue = -1;
        const std::string source = GetPanelPath(side);
        // The source is the panel's own folder, so the deleteSourceFolder argument must stay
        // false; PackFromArchiveCommand passes true because its source is a temporary folder.
        PackFiles(choice.mode, static_cast<PackerTypeCode>(choice.type), choice.target, choice.withPaths,
                  choice.recurse, window, entries, source, false, true, std::string());
        RememberPackOptions(before, {choice.withPaths, choice.recurse});
    } else if (answer == 1 && PanelServices().copyMoveSelection) {
        PanelServices().copyMoveSelection(count, choice.mode, choice.target, window, word);
    }
    UndoSelection(side);
}

// Entries travel from one archive to the other by way of a temporary folder: the selection is
// unpacked there with its paths, then packed from there in mode 3, and the folder is to be deleted
// with it. If the dialog chooses no packer, the command turns into an ordinary unpack.
void PackFromArchiveCommand(const std::string& targetIn, HWND window, bool samePanel)
{
    const PanelSide side = ActivePanel;
    const int count = CountToPack(window, side);
    if (count < 0)
        return;
    std::string target, inner;
    int type = 0;
    const bool proposed = targetIn.empty();
    // A proposed archive takes the last packer's code as it stands, while a given target has its
    // type negated, marking it as read from the name.
    if (proposed) {
        PackerTypeCode last = LastUsedPacker();
        target = ProposedArchive(ArchiveTargetFolder(samePanel ? side : Other(side)), count, last, nullptr);
        type = last;
    } else {
        target = targetIn;
        if (!target.empty() && target.back() == '\\')
            target.pop_back();
        if (const std::size_t slash = target.find('/'); slash != std::string::npos) {
            inner = target.substr(slash + 1);
            target.resize(slash);
        }
        type = -GetArchiveType(target.c_str());
    }
    // Taken before an unsupported kind is replaced by ZIP and before the dialog can change it, so
    // that RememberLastUsedPacker is told what was offered as well as what was chosen.
    const int proposedType = type;
    FirstTimeZipStep(window);
    if (!LongNameMode)
        target = kvwin::UpperText(target);
    PackDialogChoice choice;
    choice.target = target;
    // An unsupported kind does not stop the command as it does in PackToArchiveCommand; the dialog
    // opens with ZIP instead.
    choice.type = IsSupportedPackerType(static_cast<PackerTypeCode>(AbsType(type))) ? type : PackerZip;
    // This covers both a cancelled dialog and an inner folder the packer cannot take, for which
    // AskPackTarget answers 0 without showing the dialog.
    if (AskPackTarget(window, inner, false, count, choice) != 1) {
        UndoSelection(side);
        return;
    }
    if (proposed)
        RememberLastUsedPacker(proposedType, choice.type);
    const int packer = AbsType(choice.type);
    if (packer == 0) {
        // The target typed here becomes the proposal of the unpack command, which shows its own
        // dialog for paths and overwriting.
        UnpackSelectedCommand(choice.target, window);
    } else {
        std::string temp;
        if (MakeUniqueTempDir(temp)) {
            // Entry names carry their path inside the source archive. With docs shown, the prefix
            // of 5 turns docs\a.txt into a.txt, so the new archive starts at the shown folder.
            const std::vector<PackListEntry> entries = SelectedPackList(window, side, InnerPrefixLength(side));
            // All three overwrite flags are set because the folder was made for this run and holds
            // nothing worth a question. Packing starts only if the unpack reports success.
            if (UnpackFiles(ActiveArchivePanelView(), temp, false, true, uoOverwrite | uoReadOnly | uoHiddenSystem, window))
                PackFiles(3, static_cast<PackerTypeCode>(packer), choice.target, choice.withPaths, choice.recurse,
                          window, entries, temp, true, true, choice.password);
        }
    }
    UndoSelection(side);
}

// Works without a dialog, so the type must come from the archive's name and the ticks from the
// settings. Both refusals come before anything is looked up or packed.
void PackDroppedFiles(int kind, const std::string& sourceDir, const std::vector<std::string>& names,
                      const std::string& archiveTarget, HWND window)
{
    std::string archive = archiveTarget, inner;
    if (const std::size_t slash = archive.find('/'); slash != std::string::npos) {
        inner = archive.substr(slash + 1);
        archive.resize(slash);
    }
    const PackerTypeCode type = GetArchiveType(archive.c_str());
    if (!IsSupportedPackerType(type)) {
        ShowNotSupported(window);
        return;
    }
    if (!inner.empty() && !InnerFolderAllowed(type, true)) {
        RefuseInnerFolder(window);
        return;
    }
    std::vector<PackListEntry> entries;
    for (const std::string& name : names) {
        PackListEntry entry;
        entry.Name = name;
        // Dropped names arrive without attributes, so each is looked up on disk; kind 2 is a
        // folder and has to be marked as one in the entry, while other names keep the entry's
        // default attributes.
        if (FsPathKind(PathWithBackslash(sourceDir).append(name).c_str()) == 2)
            entry.Attr = faDirectory;
        entries.push_back(entry);
    }
    FirstTimeZipStep(window);
    const bool withPaths = ReadPackerInt("ZIPDirectoryOfFile", 1) != 0;
    const bool recurse = ReadPackerInt("ZIPRecurseSubdirs", 1) != 0;
    const std::string target = inner.empty() ? archive : archive + "/" + inner;
    // Any kind but 3 is packed as an add. Nothing is deselected afterwards, since the names did
    // not come from a panel's selection.
    PackFiles(kind == 3 ? 3 : 1, type, QuotedPackTarget(target), withPaths, recurse, window, entries,
              PathWithBackslash(sourceDir), false, false, std::string());
}

// The dots depend on count, not on how many names were passed: a count of 7 with seven names shows
// five of them and the dots. For several entries the text is cut to 506 characters before the five
// of the last line are added, so it never exceeds 511.
std::string DeleteFromArchiveQuestion(int count, const std::vector<std::string>& selectedNames,
                                      const std::string& cursorName)
{
    char text[600];
    if (count == 1) {
        std::snprintf(text, sizeof text, LangStr(9), cursorName.c_str());
        return text;
    }
    std::snprintf(text, sizeof text, LangStr(10), count);
    std::string question = text;
    for (std::size_t i = 0; i < selectedNames.size() && i < 5; ++i)
        question += "\r\n" + selectedNames[i];
    if (question.size() > 506)
        question.resize(506);
    if (count > 5)
        question += "\r\n...";
    return question;
}

void DeleteFromArchiveCommand(HWND window)
{
    const PanelSide side = ActivePanel;
    const int count = SelectOrCursor(window, side);
    if (count == -1)
        return;
    const tfilecollection* list = PanelFileList(side);
    // The kind comes from the listing already loaded in the panel, so the archive's name plays no
    // part in this check.
    if (list == nullptr || !IsSupportedPackerType(static_cast<PackerTypeCode>(list->ArchiveKind))) {
        ShowNotSupported(window);
        UndoSelection(side);
        return;
    }
    FirstTimeZipStep(window);
    std::vector<std::string> names;
    // The panel may report a negative count, which would turn into a huge size when cast; it is
    // taken as 0.
    std::vector<int> selected(static_cast<std::size_t>(std::max(0, PanelListSelCount(side))));
    const int got = selected.empty() ? 0 : PanelListSelItems(side, static_cast<int>(selected.size()), selected.data());
    // A negative result from the panel gives no rounds at all. Rows outside the list are skipped,
    // and so is the parent entry, which is no member of the archive.
    for (int i = 0; i < got; ++i)
        if (selected[i] >= 0 && selected[i] < list->Count() && list->At(selected[i])->Name != "..")
            names.push_back(list->At(selected[i])->Name);
    // One entry is named by the entry that is deleted: the selected one (the cursor entry when
    // the command selected it itself).
    std::string one;
    if (!names.empty()) {
        one = names.front();
    } else if (const int cursor = GetCursorIndex(side); cursor >= 0 && cursor < list->Count()) {
        const tfileitem& e = *list->At(cursor);
        one = e.SecondName.empty() ? e.Name : e.SecondName.str();
    }
    const std::string question = DeleteFromArchiveQuestion(count, names, one);
    if (MessageBox(window, question.c_str(), kApplicationTitle, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES) {
        // The null list and empty name make DeleteFromArchive take both the selection and the
        // archive from the active panel, so the selection must still stand here and is undone only
        // afterwards.
        DeleteFromArchive(window, nullptr, std::string());
    }
    UndoSelection(side);
}

// The view borrows both lists, which PanelState goes on owning, so it must not be kept beyond the
// panel's current listing; the commands here build a new one for each UnpackFiles call. Without a
// list no rows are selected, but the path and cursor are still filled.
ArchivePanelView ActiveArchivePanelView()
{
    const PanelSide side = ActivePanel;
    ArchivePanelView view;
    view.list = PanelState[side].FileList.get();
    view.all = PanelState[side].ArchiveListing.get();
    view.path = PanelState[side].Path;
    if (view.list != nullptr)
        for (int i = 0; i < view.list->Count(); ++i)
            if (PanelEntrySelected(side, *view.list, i))
                view.selected.push_back(i);
    view.cursor = GetCursorIndex(side);
    return view;
}
