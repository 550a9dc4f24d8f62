/*
 * Carries out the file search and the comparison of two files by content. A search starts from a
 * folder worked out from the command's extra; its text result either turns the active panel into a
 * result list or is split into folder and name, and the panel then goes there. A comparison first
 * chooses two files from the panels, then replaces those in archives or on connections with
 * temporary copies, and passes the names on with flags telling which are copies. Both halves work
 * on the shared PanelState and ActivePanel. InstallFindCommands must have registered the rows
 * before the commands can be reached.
 */
#include "mainwin/findcmds.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "archive/arctemp.h"
#include "archive/arctype.h"
#include "foundation/commands.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/startup.h"
#include "mainwin/dispatch.h"
#include "mainwin/syscmds.h"
#include "panels/paneldraw.h"
#include "panels/panelarchive.h"
#include "panels/panelread.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "remote/ftptransfer.h"
#include "tools/filecompare.h"
#include "tools/findfiledlg.h"

namespace {

// The directory bit of DOS file attributes.
constexpr BYTE kDirectory = 0x10;

}  // namespace

// The value of start picks the folder: 0 the active panel's path, 1 the right and 2 the left
// panel's folder, a backslash the active panel's folder, and anything else is taken as a drive
// letter.
void FindFilesCommand(HWND window, bool useCursor, LONG start)
{
    std::string folder;
    if (start == 0) {
        folder = GetPanelPath(ActivePanel);
        // Longer paths lose their final backslash, while a root such as "C:\" has just three
        // characters and keeps it.
        if (folder.size() > 3 && folder.back() == '\\')
            folder.pop_back();
        const tfileitem* item = CursorEntryOf(ActivePanel);
        // In a tree the cursor's folder is always the start; in a list only when useCursor is set
        // and the cursor is on a folder other than "..".
        if (item != nullptr && (ShowsTree(ActivePanel) || (useCursor && (item->Attr & kDirectory) != 0 && item->Name != "..")))
            folder = PathWithBackslash(folder) + item->Name + "\\";
    } else if (start == 1 || start == 2) {
        folder = GetPanelDir(start == 1 ? RightPanel : LeftPanel);
    } else if (start == '\\') {
        folder = GetPanelDir(ActivePanel);
    } else {
        folder = DefaultDriveRoot;
        folder[0] = static_cast<char>(start);
    }
    if (!folder.empty() && std::isdigit(static_cast<unsigned char>(folder[0])))
        return;  // a connection drive
    std::string result;
    tfilecollection* list = nullptr;
    ShowFindFilesDialog(window, folder, result, list, IsArchivePanel(ActivePanel));
    // An empty result only gives the focus back. "#" at the front means that list holds the files,
    // a second "#" picks the other kind of list, and any other text is the one file to go to.
    if (result.empty())
        FocusActivePanel();
    else if (result[0] == '#')
        ShowSearchResultList(ActivePanel, list, result.size() > 1 && result[1] == '#');
    else
        GoToFoundFile(result);
}

// Takes over the list: the panel's FileList owns it from here on, and the caller must not free it.
void ShowSearchResultList(PanelSide side, tfilecollection* list, bool kind2)
{
    if (list == nullptr)
        return;
    TPanelState& state = PanelState[side];
    // The list control is reset before FileList.reset drops the entries it was showing.
    PanelListReset(side);
    // The mode to return to is kept only when leaving an ordinary listing. A second search from a
    // result finds the mark set, so a panel that began in brief view still goes back to brief and
    // not to the result's full view.
    if (state.ViewMode != vmTree && state.ResultListMark == 0)
        state.RestoreViewMode = state.ViewMode;
    // A result is shown as a full listing: one row per file with its size, date and attributes.
    if (state.ViewMode == vmBrief)
        SetPanelListStyle(side, false);
    // Has to be tested before ViewMode is overwritten below.
    if (state.ViewMode == vmTree)
        PostMessage(MainFormHandle(), WM_LAYOUTCHANGED, 0, 0);
    state.FileList.reset(list);
    state.ViewMode = vmFull;
    LayoutPanelHeader(side);
    // A mark other than 0 tells GoToFoundFile and the next search that the panel shows a result
    // and not a folder.
    state.ResultListMark = kind2 ? 2 : 1;
    const char drive = state.Path.empty() ? 'c' : state.Path[0];
    ShowPanelList(side, drive, state.Path.c_str(), false, false, vmFull, TPanelPosition{});
    SetInfoLabel(side, LangStr(656));
    state.ListingCheckValue = 0;
}

// Example: "C:\A\B.ZIP/DIR/F.TXT" gives the archive "C:\A\B.ZIP", the inner folder "DIR" and the
// name "DIR\F.TXT". A plain "C:\A\F.TXT" gives the folder "C:\A" and the name "F.TXT".
TFoundFile SplitFoundFile(const std::string& textIn)
{
    TFoundFile f;
    std::string text = textIn;
    // A "/" marks an archive member, except in a text that begins with three backslashes.
    f.inArchive = text.find('/') != std::string::npos && text.rfind("\\\\\\", 0) != 0;
    // A found folder ends in a backslash; without this its name would come out empty. "C:\WORK\"
    // becomes the name "WORK" in "C:\".
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
    const size_t back = text.find_last_of('\\');
    const size_t slash = text.find_last_of('/');
    size_t cut = back;
    // Inside an archive either separator may come last, and the later one ends the folder.
    if (f.inArchive && slash != std::string::npos && (back == std::string::npos || slash > back))
        cut = slash;
    if (cut == std::string::npos) {
        f.name = text;
        return f;
    }
    f.name = text.substr(cut + 1);
    // A cut before position 3 keeps its separator: for "C:\F.TXT" the cut is 2 and the folder
    // "C:\", not "C:", which would mean the drive's current folder.
    f.folder = text.substr(0, cut < 3 ? cut + 1 : cut);
    if (f.inArchive) {
        // The first "/" ends the archive's file name. Without one left, the member lies at the
        // archive's root and the whole folder text is the archive.
        const size_t first = f.folder.find('/');
        f.archive = f.folder.substr(0, first);
        f.innerFolder = first == std::string::npos ? "" : f.folder.substr(first + 1);
        for (char& c : f.innerFolder)
            if (c == '/')
                c = '\\';
        if (!f.innerFolder.empty() && f.innerFolder.back() == '\\')
            f.innerFolder.pop_back();
        // The name is looked up in the archive's listing with its inner folder in front, so that
        // is added here.
        if (!f.innerFolder.empty())
            f.name = f.innerFolder + "\\" + f.name;
    }
    return f;
}

void GoToFoundFile(const std::string& text)
{
    const TFoundFile f = SplitFoundFile(text);
    const PanelSide side = ActivePanel;
    TPanelState& state = PanelState[side];
    if (state.ViewMode == vmTree)
        PostMessage(MainFormHandle(), WM_LAYOUTCHANGED, 0, 0);
    // Leaves a tree or a result for the mode kept earlier. This comes before the reading, so the
    // folder is listed in the right view.
    if (state.ViewMode == vmTree || state.ResultListMark != 0)
        state.ViewMode = state.RestoreViewMode;
    state.ResultListMark = 0;
    if (state.ViewMode == vmBrief)
        SetPanelListStyle(side, true);
    if (f.inArchive)
        ReadPanelArchive(0, f.archive.c_str(), f.innerFolder.c_str(), state.FilterText.c_str(), side, false, false);
    else
        ReadPanelDir(f.folder.c_str(), state.FilterText.c_str(), side, false, false, false);
    std::string name = f.name;
    // With long names off the name is lowered before the search in the list. The cast to unsigned
    // char is needed, as tolower is undefined for negative values.
    if (!LongNameMode)
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const tfilecollection* list = PanelFileList(side);
    const int index = list ? list->FindName(0, name.c_str()) : -1;
    // Holds -1 when the name is not listed; the caret is then left alone.
    state.CursorIndex = index;
    if (index >= 0) {
        PanelListSetCaret(side, index);
        // In full view ten rows stay visible above the entry: index 25 puts row 15 on top, index 7
        // puts row 0 there.
        if (state.ViewMode == vmFull)
            PanelListSetTopIndex(side, index > 10 ? index - 10 : 0);
    }
    FocusActivePanel();
}

namespace {

// A file of an archive panel: its copy unpacked into the temporary folder (the second one for the
// right file), the name given back without its TAB mark; false when it could not be unpacked.
bool UnpackCompareCopy(const tfileitem& item, std::string& file, bool second)
{
    // Cuts parts off the end until what remains is an archive file on the disk:
    // "C:\A\B.ZIP\DIR\F.TXT" shrinks to "C:\A\B.ZIP\DIR" and then to "C:\A\B.ZIP". Reaching the
    // drive's root without finding one is a failure.
    std::string archive = file;
    for (;;) {
        const size_t cut = archive.find_last_of('\\');
        if (cut == std::string::npos || cut < 3)
            return false;
        archive.resize(cut);
        if (FsPathKind(archive.c_str()) == 1 && GetArchiveType(archive.c_str()) != 0)
            break;
    }
    // ExtractToTemp gets the archive and the member joined by "/" and puts the copy's name, with a
    // TAB in front, into the same string. A missing TAB or a TAB alone counts as failure.
    std::string spec = archive + "/" + file.substr(archive.size() + 1);
    if (!ExtractToTemp(static_cast<std::uint64_t>(item.ReadOrder), spec, second, false) || spec.size() < 2 ||
        spec[0] != '\t')
        return false;
    file = spec.substr(1);
    return true;
}

// A file of a connection panel: fetched under its name into the temporary folder (the second one
// for the right file); false when it could not be fetched.
bool FetchCompareCopy(HWND window, PanelSide side, const tfileitem& item, std::string& file, bool second)
{
    // The two sides use different folders, so that two files of the same name do not overwrite
    // each other.
    const std::string folder = second ? GetSecondTempDir() : GetArchiveTempDir();
    const std::string name = item.Name.substr(item.Name.find_last_of("\\/") + 1);
    if (folder.empty() || name.empty())
        return false;
    // Joined without a separator, so the folder text has to end in one.
    const std::string copy = folder + name;
    if (!FetchPanelRemoteFile(window, side, item.Name, copy, static_cast<std::uint64_t>(item.Size())))
        return false;
    file = copy;
    return true;
}

// The other panel's file of the given name for the compare, with its entry (null when the panel
// does not list it); an empty text when the panel holds no such file.
std::string OtherPanelCompareFile(PanelSide other, const tfilecollection& list, const std::string& name,
                                  const tfileitem*& item)
{
    const int found = list.FindName(-1, name.c_str());
    item = found >= 0 ? list.At(found) : nullptr;
    // The network root lists machines beside a few files and cannot be asked about a name: only
    // its own list tells whether the name is a file there.
    if (TargetIsNetworkRoot())
        return item != nullptr && !item->IsDirectory() ? PanelEntryFullName(other, name) : std::string();
    // A server is asked in its own spelling of the name.
    if (TargetIsRemote())
        return item != nullptr ? PanelEntryFullName(other, item->Name) : std::string();
    // On a disk the file itself is asked for, so one that the panel does not list is found too,
    // with item left null; a folder of that name gives an empty text.
    const std::string full = PanelEntryFullName(other, name);
    if (IsArchivePanel(other))
        return full;
    return FsPathKind(full.c_str()) == 1 ? full : std::string();
}

}  // namespace

// Two selected entries of the active panel are compared with each other. Otherwise its selected or
// cursor entry is paired with the other panel's selected entry or, with none selected there, with
// the file of the same name.
TCompareFiles ChooseCompareFiles()
{
    TCompareFiles c;
    const tfilecollection* active = PanelFileList(ActivePanel);
    if (active == nullptr)
        return c;
    const PanelSide other = OtherSide(ActivePanel);
    int selected[2] = {-1, -1};
    const int count = PanelListSelItems(ActivePanel, 2, selected);
    const int firstIndex = count > 0 ? selected[0] : GetCursorIndex(ActivePanel);
    c.firstItem = firstIndex >= 0 && firstIndex < active->Count() ? active->At(firstIndex) : nullptr;
    c.first = c.firstItem ? PanelEntryFullName(ActivePanel, c.firstItem->Name) : "";
    c.firstSide = c.secondSide = ActivePanel;
    if (count >= 2 && selected[1] < active->Count()) {
        c.secondItem = active->At(selected[1]);
        c.second = PanelEntryFullName(ActivePanel, c.secondItem->Name);
    } else if (const tfilecollection* otherList = PanelFileList(other); otherList != nullptr && c.firstItem != nullptr) {
        int otherSelected = -1;
        // The name may hold a path, as in an archive listing; only the last part is looked for on
        // the other side.
        std::string name = c.firstItem->Name.substr(c.firstItem->Name.find_last_of('\\') + 1);
        if (PanelListSelItems(other, 1, &otherSelected) == 1 && otherSelected < otherList->Count())
            name = otherList->At(otherSelected)->Name;
        c.second = OtherPanelCompareFile(other, *otherList, name, c.secondItem);
        c.secondSide = other;
        // For a pair from both panels the left panel's file always comes first, so name, entry and
        // side are swapped together.
        if (ActivePanel == RightPanel) {
            std::swap(c.first, c.second);
            std::swap(c.firstItem, c.secondItem);
            std::swap(c.firstSide, c.secondSide);
        }
    }
    // The ".." entry is no file; its name is emptied, which counts as nothing chosen.
    for (std::string* file : {&c.first, &c.second}) {
        const size_t cut = file->find_last_of("\\/");
        if (cut != std::string::npos && file->substr(cut + 1) == "..")
            file->clear();
    }
    return c;
}

void CompareByContentCommand(HWND window)
{
    if (PanelFileList(ActivePanel) == nullptr)
        return;
    TCompareFiles c = ChooseCompareFiles();
    // Members of an archive and files of a connection are compared as temporary copies, which
    // the compare deletes.
    int flags = 0;
    // These point into c, so preparing a copy changes the very names passed to the compare below.
    const tfileitem* items[2] = {c.firstItem, c.secondItem};
    std::string* files[2] = {&c.first, &c.second};
    const PanelSide sides[2] = {c.firstSide, c.secondSide};
    for (int k = 0; k < 2; ++k) {
        const bool archive = IsArchivePanel(sides[k]);
        const bool remote = !archive && PanelIsRemote(sides[k]);
        if (files[k]->empty() || (!archive && !remote))
            continue;
        // A file without an entry cannot be unpacked or fetched and counts as failed.
        const bool prepared = items[k] != nullptr && (archive ? UnpackCompareCopy(*items[k], *files[k], k == 1)
                                                              : FetchCompareCopy(window, sides[k], *items[k], *files[k], k == 1));
        if (!prepared) {
            MessageBeep(0);
            // Only copies already made are deleted: if the second file fails and the first was
            // unpacked, bit 0 is set and that copy goes. A local first file has no bit and stays.
            for (int j = 0; j < k; ++j)
                if ((flags & (1 << j)) != 0)
                    FsDeleteFile(files[j]->c_str(), false);
            return;
        }
        // Bit 0 marks the first file as a temporary copy and bit 1 the second, so 3 means both. A
        // wrongly set bit would have the user's own file deleted.
        flags |= 1 << k;
    }
    QuickCompareFiles(window, c.first, c.second, flags);
}

// ---- the rows ----

namespace {

// Only CmSearchWithParameter passes its extra on as the start; CmSearch always begins at the
// active panel's path and ignores it.
void RunFindCommand(TKORVANE&, WORD command, LONG extra)
{
    const HWND w = MainFormHandle();
    switch (command) {
    case CmSearch: return FindFilesCommand(w, false, 0);
    case CmSearchWithParameter: return FindFilesCommand(w, true, extra);
    case CmCompareByContent: return CompareByContentCommand(w);
    }
}

}  // namespace

void InstallFindCommands()
{
    RegisterCommandRows({
        {CmSearch, CmSearch, &RunFindCommand},
        {CmSearchWithParameter, CmSearchWithParameter, &RunFindCommand},
        {CmCompareByContent, CmCompareByContent, &RunFindCommand},
    });
}
