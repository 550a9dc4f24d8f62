// Selection commands of the active panel.
#include "mainwin/selectcmds.h"

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "foundation/commands.h"
#include "foundation/fileio_shell.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/panelcmds.h"
#include "panels/copyfile.h"
#include "panels/matchfile.h"
#include "panels/panelselect.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/globalmem.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"

// The mask the group dialog offers next time. It changes only when a mask typed there has matched
// something, so a mistyped one is not kept.
std::string LastGroupMask = "*.*";

namespace {

void ResetSelectionCommands() { LastGroupMask = "*.*"; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetSelectionCommands);

// An empty language string counts as missing, so a caption is not left blank by a gap in the
// language file.
std::string Text(WORD number, const char* fallback)
{
    const char* t = LangStr(number);
    return t != nullptr && *t != '\0' ? std::string(t) : std::string(fallback);
}

bool IsDir(const tfileitem* item) { return (item->Attr & 0x10) != 0; }

// The parent entry is looked for at index 0 alone. Asking about index 0 reads the first entry, so
// the list must not be empty then.
bool IsDotDot(const tfilecollection& list, int index) { return index == 0 && list.At(0)->NameText() == ".."; }

// The panel's folder, opened once for a saved search that reads the files: each file is opened in
// it by its host name (never through a link), never found along the folder's path again. A folder
// that cannot be opened gives no file to read.
class HeldPanelFolder {
public:
    explicit HeldPanelFolder(const std::string& windowsDir)
        : host_(HostFolderOf(windowsDir)),
          folder_(host_.empty() ? -1 : ::open(host_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          names_(folder_.Fd(), host_, false)
    {
    }
    [[nodiscard]] int Fd() const { return folder_.Fd(); }
    // The host name a panel name stands for in the folder.
    std::string HostNameFor(const std::string& name)
    {
        // With long names the name is converted directly; otherwise names_ looks it up, which may
        // depend on what the folder holds.
        return LongNameMode ? kvhost::HostNameOf(name) : names_.HostNameFor(name);
    }

private:
    static std::string HostFolderOf(const std::string& windowsDir)
    {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(windowsDir);
        // A path that fails to resolve or does not exist gives an empty string, and the
        // constructor then leaves the descriptor at -1 without opening anything.
        return r.error == 0 && r.exists ? r.host : std::string();
    }

    // Members are built in the order of declaration: folder_ opens host_, and names_ takes both,
    // so these three lines must keep their order.
    std::string host_;
    kvhost::FolderHandle folder_;
    TargetNames names_;
};

// The first entry that is not a directory (the count when all are).
int FirstFile(const tfilecollection& list)
{
    // Counts the directories at the head of the list. Callers treat the rest as files, which
    // relies on directories being listed first.
    int i = 0;
    while (i < list.Count() && IsDir(list.At(i)))
        ++i;
    return i;
}

// The position of a bulk change: top index and caret kept around it.
struct TKeepPosition {
    PanelSide side;
    int top;
    int caret;
    // The position is read before redrawing is switched off. Restore does not switch it on again;
    // the functions using this struct go on to RepaintSelection.
    explicit TKeepPosition(PanelSide s) : side(s), top(PanelListTopIndex(s)), caret(PanelListCaretIndex(s))
    {
        PanelListSetRedraw(side, false);
    }
    void Restore() const
    {
        PanelListSetTopIndex(side, top);
        PanelListSetCaretPartial(side, caret);
    }
};

void GroupCommand(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case 521: SelectGroupCommand(form.Handle(), Text(18, "Expand selection").c_str(), true); break;
    case 522: SelectGroupCommand(form.Handle(), Text(19, "Shrink selection").c_str(), false); break;
    // Without a caption no dialog appears, and the mask comes from the extension under the cursor.
    case 527: SelectGroupCommand(form.Handle(), nullptr, true); break;
    case 528: SelectGroupCommand(form.Handle(), nullptr, false); break;
    case 523: SelectAllCommand(); break;
    case 524: UnselectAllCommand(); break;
    case 525: InvertSelectionCommand(); break;
    case 2023: ShowOnlySelectedCommand(ActivePanel); break;
    case 2032: {
        char file[MAX_PATH] = "";
        if (FsOpenFileDialog(file, "*.*", nullptr, true))
            LoadSelectionFromList(form.Handle(), ActivePanel, file);
        break;
    }
    // A null file name makes the clipboard the source.
    case 2033: LoadSelectionFromList(form.Handle(), ActivePanel, nullptr); break;
    default: break;
    }
}

}  // namespace

bool SelectByMask(PanelSide side, const std::string& mask, bool select)
{
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return false;
    // ">name" selects by a saved search, "<masks" by a raw mask list; a saved search that does not
    // exist leaves the text a plain mask list.
    std::unique_ptr<TMatchFile> criteria;
    std::string masks = mask;
    if (!mask.empty() && mask[0] == '>')
        criteria = CreateMatchFileFromText(mask);
    else if (!mask.empty() && mask[0] == '<')
        masks.erase(0, 1);
    // A folder's files are read where the folder is held; an archive's members are unpacked for
    // a look into them.
    std::optional<HeldPanelFolder> held;
    // At most one of held and members is filled, and just for a saved search; with both empty the
    // plain mask list decides.
    std::optional<TArchiveMemberTest> members;
    if (criteria && list->ArchiveKind != 0)
        members.emplace(*criteria, GetPanelArchiveFile(side), static_cast<std::int16_t>(list->ArchiveKind));
    else if (criteria)
        held.emplace(GetPanelDir(side));
    bool abort = false;
    const TKeepPosition keep(side);
    bool changed = false;
    for (int i = 0; i < list->Count(); ++i) {
        const tfileitem* item = list->At(i);
        // Directories are passed over only when selecting. Unselecting by mask reaches them
        // whatever MarkDirectories says.
        if (IsDir(item) && select && !MarkDirectories)
            continue;
        if (select && IsDotDot(*list, i))
            continue;
        // Search results can carry a path in their names, so only the last part is matched.
        const std::string name = LastNamePart(item->NameText());
        const bool taken =
            members ? members->Matches(*item, name.c_str(), abort)
            : held  ? criteria->MatchesIn(held->Fd(), held->HostNameFor(name).c_str(), name.c_str(), item->Time,
                                          item->Size(), item->Attr, (item->ExtFlags & efCompressed) != 0,
                                          (item->ExtFlags & efEncrypted) != 0, abort)
                    : MatchMaskList(masks.c_str(), name.c_str());
        if (!taken)
            continue;
        PanelListSelect(side, select, i);
        // Means that something matched, not that its state differed: an entry that was already
        // selected counts, and the caller then reports no missing match.
        changed = true;
    }
    if (changed)
        keep.Restore();
    RepaintSelection(side);
    return changed;
}

void SelectGroupCommand(HWND owner, const char* caption, bool select)
{
    const PanelSide side = ActivePanel;
    std::string mask;
    if (caption != nullptr) {
        mask = LastGroupMask;
        const WORD answer = ShowComboInputDialog(owner, caption, Text(16, "Specify file type").c_str(),
                                                 Text(1339, "Or select predefined selection type:").c_str(),
                                                 Text(1340, "&Define...").c_str(), mask, 259, "Selection",
                                                 "searches", SettingsFilePath);
        // Any answer but 1 leaves selection and remembered mask alone and gives the focus back to
        // the panel.
        if (answer != 1) {
            FocusPanelList(side);
            return;
        }
    } else {
        tfilecollection* list = PanelFileList(side);
        const int index = GetCursorIndex(side);
        if (list == nullptr || index < 0 || index >= list->Count())
            return;
        const std::string name = LastNamePart(list->At(index)->NameText());
        const size_t dot = name.rfind('.');
        // The last dot decides: a.tar.gz gives *.gz, and a name without a dot, such as MAKEFILE,
        // gives "*.".
        mask = "*" + (dot == std::string::npos ? std::string(".") : name.substr(dot));
    }
    if (SelectByMask(side, mask, select)) {
        if (caption != nullptr)
            LastGroupMask = mask;
    } else {
        MessageBeep(MB_ICONASTERISK);
        MessageBox(owner, Text(17, "No matches found!").c_str(), "Korvane", MB_OK | MB_ICONINFORMATION);
    }
    FocusPanelList(side);
}

void SelectAllCommand()
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0)
        return;
    if (MarkDirectories) {
        // Index -1 addresses the whole list, so the parent entry is selected along with the rest
        // and has to be taken out again.
        PanelListSelect(side, true, -1);
        if (IsDotDot(*list, 0))
            PanelListSelect(side, false, 0);
    } else {
        const int first = FirstFile(*list);
        if (first >= list->Count())
            return;
        PanelListSelectRange(side, true, first, list->Count() - 1);
    }
    RepaintSelection(side);
}

void InvertSelectionCommand()
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    // Without MarkDirectories the directories at the head keep their state, and a list of nothing
    // but directories ends here.
    const int first = MarkDirectories ? 0 : FirstFile(*list);
    if (first >= list->Count())
        return;
    const TKeepPosition keep(side);
    for (int i = first; i < list->Count(); ++i)
        PanelListSelect(side, !PanelListIsSelected(side, i), i);
    // The loop may have turned the parent entry on; it must not end up in a selection.
    if (IsDotDot(*list, 0))
        PanelListSelect(side, false, 0);
    keep.Restore();
    RepaintSelection(side);
    FocusPanelList(side);
}

void ShowOnlySelectedCommand(PanelSide side)
{
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    PanelListSetRedraw(side, false);
    // Runs from the end, so a removal does not shift the entries still to be looked at. Removing
    // index 3 moves 4 down to 3, but 4 has been handled by then.
    for (int i = list->Count() - 1; i >= 0; --i) {
        if (PanelListIsSelected(side, i) || IsDotDot(*list, i))
            continue;
        // The row and its entry go together, since both are addressed by the same index.
        PanelListDeleteItem(side, i);
        list->AtFree(i);
    }
    PanelListSetCaret(side, 0);
    RepaintSelection(side);
    PanelState[side].ListingCheckValue = -1;
}

void SelectListedNames(PanelSide side, const std::string& text)
{
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    const TKeepPosition keep(side);
    // The old selection is dropped first; the text replaces it and does not add to it.
    PanelListSelect(side, false, -1);
    // In a search result the names keep their paths, so the lines below are compared without
    // cutting them.
    const bool searchResult = PanelState[side].ResultListMark != 0;
    const auto start = std::chrono::steady_clock::now();
    int lastHit = -1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Skips a whole run of line ends, so CR LF and blank lines yield no entries. Only a text
        // that begins with a line end still gives an empty line, which is passed over below.
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string::npos)
            pos = text.size();
        if (line.empty())
            continue;
        const bool directory = line.back() == '\\';
        if (directory)
            line.pop_back();
        if (line.find_first_of("*?") != std::string::npos) {
            for (int i = 0; i < list->Count(); ++i)
                if (MatchMaskList(line.c_str(), LastNamePart(list->At(i)->NameText()).c_str()))
                    PanelListSelect(side, true, i);
            // A mask can hit many places, so the next plain name is searched from the start.
            lastHit = -1;
        } else {
            if (!searchResult && ((line.size() > 1 && line[1] == ':') || (line.size() > 1 && line[1] == '\\')))
                line = LastNamePart(line);
            // The search goes on from the last hit, which is quick for names in panel order; if
            // that fails it is repeated from the start.
            int hit = list->FindName(lastHit, line.c_str());
            if (hit < 0 && lastHit >= 0)
                hit = list->FindName(-1, line.c_str());
            if (hit >= 0) {
                if (IsDir(list->At(hit)) == directory)
                    PanelListSelect(side, true, hit);
                // Moves on even when the kind did not fit, because the place in the list is still
                // a good starting point.
                lastHit = hit;
            }
        }
        // Escape is asked for only after ten seconds of work. What was selected up to then stays,
        // and the position is still restored.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10) &&
            (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0)
            break;
    }
    keep.Restore();
    RepaintSelection(side);
}

void LoadSelectionFromList(HWND owner, PanelSide side, const char* file)
{
    std::string text;
    if (file != nullptr) {
        // The whole list is read, whatever its length.
        const std::string host = kvhost::HostPathOf(file).value_or(std::string());
        std::ifstream in(host, std::ios::binary);
        if (!in)
            return;
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    } else {
        if (!OpenClipboard(owner))
            return;
        // The block belongs to the clipboard, so its text is copied into the string before the
        // unlock and before the clipboard is closed.
        if (HGLOBAL block = GetClipboardData(CF_TEXT); block != 0) {
            if (const char* p = static_cast<const char*>(GlobalLock(block)); p != nullptr) {
                text = p;
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
    }
    // Stops before SelectListedNames, which would clear the present selection for a source without
    // text.
    if (text.empty())
        return;
    SelectListedNames(side, text);
}

// True means the key was used up by the command line. Counting a directory still answers false, as
// do the cases in which nothing is done.
bool SpaceKeyCommand(TKORVANE& form)
{
    const PanelSide side = ActivePanel;
    if (!form.ListOf(side)->Focused())
        return false;
    if (const std::string text = form.CmdLine->Text(); !text.empty()) {
        // A line that already holds 512 characters gets no further blank, but the focus moves
        // there all the same.
        if (text.size() < 512)
            form.CmdLine->SetText(text + " ");
        form.CmdLine->SetFocus();
        return true;
    }
    if (CountSpace == 0 || PanelState[side].ViewMode == vmTree || PanelIsRemote(side))
        return false;
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    // An entry that is already selected is not counted; the count goes with selecting it.
    if (list == nullptr || index < 0 || index >= list->Count() || PanelListIsSelected(side, index))
        return false;
    const tfileitem* entry = list->At(index);
    if (!entry->IsDirectory() || entry->Name == "..")
        return false;
    // Taken before StoreDirectorySize, which may change the entry's size.
    const std::int64_t before = static_cast<std::int64_t>(entry->Size());
    SetMouseCursor(IDC_WAIT);
    StoreDirectorySize(side, index);
    SetMouseCursor(IDC_ARROW);
    // Only the difference goes into the total, so counting twice does not add twice: 0 to 5000
    // adds 5000, and a later 5000 to 5200 adds 200.
    list->TotalSize += static_cast<std::int64_t>(list->At(index)->Size()) - before;
    return false;
}

void InstallSelectionCommands()
{
    // A row runs from a first to a last command. GroupCommand tells them apart by literal numbers,
    // so a changed command constant needs its case changed too.
    RegisterCommandRows({
        {CmSelectGroup, CmInvertSelection, &GroupCommand},
        {CmSelectSameExtension, CmUnselectSameExtension, &GroupCommand},
        {CmOnlySelectedFiles, CmOnlySelectedFiles, &GroupCommand},
        {CmLoadSelectionFromFile, CmLoadSelectionFromClipboard, &GroupCommand},
    });
}
