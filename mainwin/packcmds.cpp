/*
 * Runs the commands that pack the active panel's selection and that unpack or test archives.
 * Packing asks for a target and a packer, then makes one archive per file, one for the whole
 * selection, or a plain copy or move. Unpacking takes either the archive shown in the panel or the
 * selected files, and handles a single archive apart from a batch. If nothing was selected, the
 * entry under the cursor stands in, and that temporary selection has to be undone on the way out.
 * Where files may have changed, a posted message has the panels read again.
 */
#include "mainwin/packcmds.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/arccmds.h"
#include "archive/arcfront.h"
#include "archive/arctype.h"
#include "archive/packprep.h"
#include "archive/packset.h"
#include "archive/unpacksel.h"
#include "archive/unzalldl.h"
#include "archive/zipdl.h"
#include "foundation/checksum.h"
#include "foundation/commands.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "mainwin/dispatch.h"
#include "mainwin/syscmds.h"
#include "panels/copymove.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "panels/panelstatus.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/sysinfo.h"

namespace {

constexpr BYTE kDirectory = 0x10;
constexpr UINT kErrorModeQuiet = 0x8001;

}  // namespace

namespace {

// The length limit handed to both the pack and the unpack dialog for their text fields.
constexpr int kPackTextRoom = 511;

// The packer proposed for a new archive: only the kinds with a button of their own are taken.
PackerTypeCode ProposedPacker()
{
    const int last = static_cast<int>(LastUsedPacker());
    // The last packer counts only if it is in this list; 7, for example, is not, so PackerZip is
    // proposed.
    for (int taken : {2, 3, 4, 5, 8, 9, 11, 12})
        if (last == taken)
            return static_cast<PackerTypeCode>(last);
    return PackerZip;
}

bool IsAbsolutePath(const std::string& path)
{
    // A drive letter with a colon or a leading backslash is enough: "C:x" and "\x" count as
    // absolute, "sub\x" does not.
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

// The archive of one file of a one-archive-per-file run: the text's name part applied as a mask
// to the file's name, in the text's folder (the base folder when the text names none), quoted
// when it holds a blank; the text's packer options follow.
std::string PerFileArchive(const std::string& text, const std::string& fileName, const std::string& baseFolder)
{
    std::string name = text;
    // The options come off first, because they stand after the closing quote and would hide it
    // from the test below.
    const std::optional<std::string> options = SplitArchiveOptions(name);
    // The quotes are removed so that folder and mask can be split; the finished name gets new ones
    // if it holds a blank.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    const size_t slash = name.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? PathWithBackslash(baseFolder) : name.substr(0, slash + 1);
    char mask[MAX_PATH + 1] = {};
    // Only the part after the last backslash becomes the mask, so the folder is never touched by
    // FsApplyNameMask, which rewrites the buffer in place.
    std::snprintf(mask, sizeof mask, "%s", name.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    FsApplyNameMask(mask, fileName.c_str());
    std::string archive = folder + mask;
    if (archive.find(' ') != std::string::npos)
        archive = "\"" + archive + "\"";
    if (options && !options->empty())
        archive += " " + *options;
    return archive;
}

// Empties the queue of waiting reread messages. PackEachFile calls it after each file and posts
// one message of its own at the end, so the panels are not read again between archives.
void DropPendingRereads(HWND window)
{
    MSG msg{};
    while (PeekMessage(&msg, window, WM_REREADPANELS, WM_REREADPANELS, PM_REMOVE)) {
    }
}

// One archive per selected file; true when every file went through.
bool PackEachFile(HWND window, int operation, PackerTypeCode type, const std::string& text, bool withPaths,
                  bool recurse, const tfilecollection& list)
{
    const bool progressWindow = type == PackerZip || type == PackerGz || type == PackerTar || type == PackerTgz ||
                                type > 9999;
    // Zero means that no window is open, and both uses below test for it.
    HWND progress = progressWindow ? OpenProgressWindowFor(window, 2) : 0;
    const std::string panelPath = GetPanelPath(ActivePanel);
    const bool textHasFolder = text.find('\\') != std::string::npos;
    bool ok = true;
    for (int i = 0; i < list.Count() && ok; ++i) {
        // Shows the share finished before this file: the third of four files has i = 2 and shows
        // 50.
        if (progress != 0)
            ProgressSetPercent(progress, i * 100 / std::max(1, list.Count()), true);
        PackListEntry entry = PackListEntryOf(*list.At(i));
        std::string base = panelPath;
        std::string fileName = entry.Name;
        std::string archiveFolder = panelPath;
        // Names with a folder come in two kinds. In C:\w\, "sub\a.txt" is packed as "a.txt" from
        // C:\w\sub\, and its archive goes there too. "D:\x\a.txt" keeps its full name and the
        // panel's base, but its archive goes to D:\x\.
        if (const size_t cut = entry.Name.find_last_of('\\'); cut != std::string::npos) {
            const std::string fileDir = entry.Name.substr(0, cut + 1);
            fileName = entry.Name.substr(cut + 1);
            if (!IsAbsolutePath(fileDir)) {
                base += fileDir;
                entry.Name = fileName;
            }
            archiveFolder = IsAbsolutePath(fileDir) ? fileDir : base;
        }
        const std::string archive = PerFileArchive(text, fileName, textHasFolder ? panelPath : archiveFolder);
        // PackFiles returns 0 for success; any other result ends the loop.
        ok = PackFiles(operation, type, archive, withPaths, recurse, window, {entry}, base, false, false,
                       std::string()) == 0;
        DropPendingRereads(window);
    }
    if (progress != 0)
        CloseProgressWindow(progress);
    PostMessage(window, WM_REREADPANELS, 3, 0);
    return ok;
}

// The folder of its own that an archive gets inside target: target, '\', the archive's file name
// cut at its last dot (trailing dots removed), '\'; made with its missing parents.
std::string SeparateFolderFor(const std::string& target, const std::string& archive)
{
    std::string name = archive.substr(archive.find_last_of('\\') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    // Windows drops trailing dots from folder names, so "x..zip", cut to "x.", goes on as "x".
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    std::string folder = PathWithBackslash(target) + name + "\\";
    CreatePathDirs(folder.c_str());
    return folder;
}

// A relative unpack target lies below the active panel's folder.
std::string BelowActiveFolder(const std::string& target)
{
    // An empty target means the active panel's folder itself.
    if (target.empty())
        return GetPanelDir(ActivePanel);
    return IsAbsolutePath(target) ? target : PathWithBackslash(GetPanelDir(ActivePanel)) + target;
}

// Compares whole names with their case; a null list or a name that is not there gives -1.
int IndexOfName(const tfilecollection* list, const std::string& name)
{
    if (list != nullptr)
        for (int i = 0; i < list->Count(); ++i)
            if (list->At(i)->Name == name)
                return i;
    return -1;
}

void Deselect(PanelSide side, const std::string& name)
{
    tfilecollection* list = PanelFileList(side);
    const int index = IndexOfName(list, name);
    if (index < 0)
        return;
    PanelListSelect(side, false, index);
}

void UpdateStatusLine(PanelSide side)
{
    UpdatePanelStatus(side);
}

}  // namespace

void PackCommand(HWND window, bool noTarget, bool move)
{
    const PanelSide side = ActivePanel;
    // Packing from inside an archive is refused before the selection is touched.
    if (IsArchivePanel(side))
        return BeepAndTell(window, MB_ICONEXCLAMATION, LangStr(160));
    SetErrorMode(kErrorModeQuiet);
    tfilecollection* list = PanelFileList(side);
    // A negative count ends the command. Otherwise the cursor's entry may now be selected on the
    // user's behalf, so each later exit calls UndoCursorEntrySelection.
    const int count = SelectCursorEntryIfNone(window, side, list);
    if (count < 0)
        return;
    // Packing with "move files" deletes what it packed: never the folder itself or a drive's root.
    if (move && RefuseGuardedSelection(window, side, list, GetPanelPath(side))) {
        UndoCursorEntrySelection(side);
        return;
    }
    int operation = move ? 3 : 1;
    const PanelSide other = side == LeftPanel ? RightPanel : LeftPanel;
    // Without a target, or with a remote panel opposite, no folder is proposed.
    const std::string folder = noTarget || PanelIsRemote(other) ? std::string() : ArchiveTargetFolder(other);
    PackerTypeCode proposed = ProposedPacker();
    std::string extension;
    std::string text = QuotedPackTarget(ProposedArchive(folder, count, proposed, &extension));
    // Kept unchanged beside the values given to the dialog, so that RememberPackOptions can
    // compare old and new.
    const PackOptions before = RememberedPackOptions();
    bool withPaths = before.withPaths, recurse = before.recurse, separate = true;
    int type = proposed;
    const WORD answer = ShowPackDialog(window, LangStr(105), text, kPackTextRoom, withPaths, recurse, type, operation,
                                       count, &extension, nullptr, separate);
    // Type 0 stands for no packer: the files are copied or moved to the text as an ordinary
    // target, and neither the pack options nor the packer are remembered.
    if (answer == 1 && type == 0) {
        DWORD flags = 0;
        ReadOverwriteConfirmations(flags);
        CopyMoveFiles(count, operation, text, std::string(), window, list, PanelState[side].ViewMode,
                      PanelState[other].ViewMode, GetCursorIndex(side), false, 0, flags);
    } else if (answer == 1) {
        const std::unique_ptr<tfilecollection> selected = CollectSelectedFiles(window, side, 0, -1, false);
        if (selected && separate) {
            PackEachFile(window, operation, static_cast<PackerTypeCode>(type), text, withPaths, recurse, *selected);
        } else if (selected) {
            std::vector<PackListEntry> entries;
            for (int i = 0; i < selected->Count(); ++i)
                entries.push_back(PackListEntryOf(*selected->At(i)));
            // All entries go into one archive in a single call, with the panel's path as their
            // base.
            PackFiles(operation, static_cast<PackerTypeCode>(type), text, withPaths, recurse, window, entries,
                      GetPanelPath(side), false, true, std::string());
        }
        RememberPackOptions(before, {withPaths, recurse});
        RememberLastUsedPacker(proposed, type);
    }
    // Reached after a cancelled dialog as well, so the cursor's entry does not stay selected.
    UndoCursorEntrySelection(side);
    UpdateStatusLine(side);
}

namespace {

std::string NamePartOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A test that went through tells so: its failures were each told by a box of their own, and a
// test without any would otherwise end without a word.
void TellTestResult(HWND window, std::uint32_t failuresBefore, const std::string& archive, int archives)
{
    if (UnpackFailuresReported() != failuresBefore)
        return;
    char text[600];
    if (!archive.empty())
        std::snprintf(text, sizeof text, LangStr(30013), archive.c_str());
    else
        std::snprintf(text, sizeof text, LangStr(30014), archives);
    MessageBox(window, text, kApplicationTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

// Testing runs through the same steps as unpacking, but shows no dialog, makes no folders and
// rereads no panels.
void UnpackCommand(HWND window, bool test)
{
    const PanelSide side = ActivePanel;
    if (PanelIsRemote(side)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (ReadIniLong("Configuration", "FirstTimeUnpack", 1, SettingsFilePath) != 0) {
        // The first-time hint; a language without its text shows nothing.
        if (*LangStr(148) != 0) {
            MessageBeep(MB_ICONASTERISK);
            MessageBox(window, LangStr(148), kApplicationTitle, MB_ICONINFORMATION);
        }
        // Cleared even when no hint was shown, so the question comes up once only.
        WriteIniInt(0, "FirstTimeUnpack", "Configuration");
    }
    tfilecollection* list = PanelFileList(side);
    std::string archive;
    PackerTypeCode kind = 0;
    int count = 0;
    // The panel's path without its last backslash is the archive, and its kind is already known
    // from the listing. The count stays 0, which leads to the single-archive branch below.
    if (IsArchivePanel(side)) {
        archive = GetPanelPath(side);
        if (!archive.empty() && archive.back() == '\\')
            archive.pop_back();
        kind = static_cast<PackerTypeCode>(list->ArchiveKind);
    } else {
        if (list == nullptr)
            return;
        // Directories are deselected before the count is taken. If only directories were selected,
        // nothing is left and the cursor's entry is used instead.
        for (int i = 0; i < list->Count(); ++i)
            if ((list->At(i)->Attr & kDirectory) != 0 && PanelListIsSelected(side, i))
                PanelListSelect(side, false, i);
        count = SelectCursorEntryIfNone(window, side, list);
        if (count < 0)
            return;
        int first = -1;
        // Only the first selected file is checked here; in a batch the others are checked one by
        // one in the loop.
        if (PanelListSelItems(side, 1, &first) != 1 || first < 0 || first >= list->Count()) {
            UndoCursorEntrySelection(side);
            return;
        }
        const tfileitem* item = list->At(first);
        archive = PanelEntryFullName(side, item->Name);
        kind = static_cast<PackerTypeCode>(GetArchiveType(archive.c_str()));
        if (kind == 0) {
            MessageBeep(MB_ICONASTERISK);
            UndoCursorEntrySelection(side);
            // The number of the message depends on the entry, because a directory can still get
            // here as the cursor's entry.
            if ((item->Attr & kDirectory) != 0)
                MessageBox(window, LangStr(51), kApplicationTitle, MB_ICONEXCLAMATION);
            else
                MessageBox(window, LangStr(609), item->Name.c_str(), MB_ICONEXCLAMATION);
            return;
        }
    }
    FirstTimeZipStep(window);
    std::string target, mask = "*.*";
    // These values hold for a test as they stand: all files, with paths, and an empty target.
    bool withPaths = true, overwrite = true, separate = false;
    if (!test) {
        const PanelSide other = side == LeftPanel ? RightPanel : LeftPanel;
        // A remote panel opposite cannot be the target, so this panel's own folder is proposed.
        target = PanelIsRemote(other) ? std::string(GetPanelDir(side)) : ArchiveTargetFolder(other);
        const bool pathsBefore = ReadPackerInt("ExtractPathInZIP", 1) != 0;
        const bool overwriteBefore = ReadPackerInt("UnZIPOverwrite", 0) != 0;
        withPaths = pathsBefore;
        overwrite = overwriteBefore;
        if (ShowUnzipAllDialog(LangStr(104), LangStr(101), target, mask, kPackTextRoom, withPaths, overwrite,
                               separate) != 1) {
            UndoCursorEntrySelection(side);
            return;
        }
        if (target == ".")
            target.clear();
        // Each setting is written only when the dialog changed it, and not at all after a cancel.
        if (withPaths != pathsBefore)
            WriteIniInt(withPaths ? 1 : 0, "ExtractPathInZIP", "Packer");
        if (overwrite != overwriteBefore)
            WriteIniInt(overwrite ? 1 : 0, "UnZIPOverwrite", "Packer");
    }
    BYTE flags = overwrite ? 1 : 0;
    const std::uint32_t failuresBefore = UnpackFailuresReported();
    // Covers the archive shown in the panel, with count 0, and a single selected file, with count
    // 1.
    if (count <= 1) {
        std::string into = target;
        // The target is made absolute first, so that the new folder is created below the active
        // panel's folder.
        if (separate && !test)
            into = SeparateFolderFor(BelowActiveFolder(target), archive);
        const bool done =
            UnpackArchive(window, kind, archive, into, mask, withPaths, flags, true, true, true);
        // The selection is put right before the result box appears.
        UndoCursorEntrySelection(side);
        UpdateStatusLine(side);
        if (test && done)
            TellTestResult(window, failuresBefore, NamePartOf(archive), 1);
        else if (!test)
            PostMessage(window, WM_REREADPANELS, 3, 0);  // the target panel shows what came out
        return;
    }
    // A collection of its own lets the loop take files out of the panel's selection without
    // upsetting its own count.
    const std::unique_ptr<tfilecollection> selected = CollectSelectedFiles(window, side, 0, -1, false);
    HWND progress = OpenProgressWindowFor(window, 2);
    bool ended = false;
    int tested = 0;
    for (int i = 0; selected && i < selected->Count() && !ended; ++i) {
        const std::string name = selected->At(i)->Name;
        const std::string file = PanelEntryFullName(side, name);
        // Moves the cursor to the archive being worked on, so the panel shows the progress.
        if (const int row = IndexOfName(list, name); row >= 0)
            PanelListSetCaret(side, row);
        const PackerTypeCode type = static_cast<PackerTypeCode>(GetArchiveType(file.c_str()));
        if (type != 0) {
            // Counts recognised archives only; this is the number named in the closing message,
            // and with none there is no message.
            ++tested;
            const std::string into = separate && !test ? SeparateFolderFor(BelowActiveFolder(target), file) : target;
            flags = overwrite ? 1 : 0;
            // A failed archive ends the whole batch. It and those after it stay selected, since
            // deselecting comes further down.
            if (!UnpackArchive(window, type, file, into, mask, withPaths, flags, false, false, false)) {
                CloseProgressWindow(progress);
                if (!test)
                    PostMessage(window, WM_REREADPANELS, 3, 0);
                return;
            }
        } else if (!test) {
            MessageBeep(MB_ICONEXCLAMATION);
            if (MessageBox(progress != 0 ? progress : window, LangStr(609), name.c_str(),
                           MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                ended = true;
        }
        // Each finished file loses its selection, so what is still selected shows what has not
        // been handled yet.
        Deselect(side, name);
        UpdateStatusLine(side);
    }
    CloseProgressWindow(progress);
    FreeProgressWindow();
    if (!test)
        PostMessage(window, WM_REREADPANELS, 3, 0);
    else if (tested > 0)
        TellTestResult(window, failuresBefore, {}, tested);
}

// ---- the rows ----

namespace {

void RunUnpackCommand(TKORVANE&, WORD command, LONG)
{
    // Both rows below share this handler, and the command number alone decides between unpacking
    // and testing.
    UnpackCommand(MainFormHandle(), command == CmTestArchives);
}

}  // namespace

void InstallPackCommands()
{
    RegisterCommandRows({
        {CmUnpack, CmUnpack, &RunUnpackCommand},
        {CmTestArchives, CmTestArchives, &RunUnpackCommand},
    });
}
