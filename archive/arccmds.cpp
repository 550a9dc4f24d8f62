// The archive dispatchers: the built-in writers and unpackers where they may do the work, the
// outside packers otherwise.
#include "archive/arccmds.h"

#include <strings.h>

#include <fstream>
#include <functional>

#include "archive/arclist.h"
#include "archive/arctemp.h"
#include "archive/extops.h"
#include "archive/packdrivers.h"
#include "archive/packset.h"
#include "archive/unpacksel.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/strtable.h"
#include "foundation/windowprogress.h"
#include "platform/host/hostpath.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"

namespace {

std::string Text(int number)
{
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

// Told through the engine questions: the synchronize run packs and deletes members through here.
void Refuse(HWND, int number)
{
    TheEngineQuestions().Report({Text(number), kvwin::ApplicationTitle(), NoticeIcon::Warning, true});
}

// Stops at three characters so that a drive's root keeps its backslash: "C:\" stays as it is,
// while "C:\DOCS\\" becomes "C:\DOCS".
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

// The archive the active panel shows (its path up to the archive's own name).
std::string ActiveArchive()
{
    const TPanelState& p = PanelState[ActivePanel];
    const tfilecollection* list = p.FileList.get();
    if (list == nullptr || list->ArchivePathLen == 0)
        return WithoutTrailingSlash(p.Path);
    // Inside an archive, Path runs on into the inner folders, and ArchivePathLen marks where the
    // archive's own name ends: "C:\A.ZIP\SUB\" with a length of 8 gives "C:\A.ZIP".
    return WithoutTrailingSlash(p.Path.substr(0, std::min<std::size_t>(list->ArchivePathLen, p.Path.size())));
}

// The active panel's selected entries (the cursor entry when none is selected).
std::vector<PackListEntry> ActiveSelection()
{
    std::vector<PackListEntry> out;
    const tfilecollection* list = PanelState[ActivePanel].FileList.get();
    if (list == nullptr)
        return out;
    auto add = [&](const tfileitem& e) { out.push_back(PackListEntryOf(e)); };
    for (int i = 0; i < list->Count(); ++i)
        if (PanelEntrySelected(ActivePanel, *list, i) && list->At(i)->Name != "..")
            add(*list->At(i));
    if (out.empty()) {
        const int cursor = GetCursorIndex(ActivePanel);
        if (cursor >= 0 && cursor < list->Count() && list->At(cursor)->Name != "..")
            add(*list->At(cursor));
    }
    return out;
}

// Splits "archive/inner" when the '/' is not the first character and no blank stands before it.
void SplitInnerFolder(std::string& archive, std::string& inner)
{
    // Looks at the first '/' alone: "C:\A.ZIP/docs/new" becomes "C:\A.ZIP" with the inner folder
    // "docs/new", while "A.ZIP /x" stays whole and inner keeps its value.
    const std::size_t slash = archive.find('/');
    if (slash == std::string::npos || slash == 0 || archive[slash - 1] == ' ')
        return;
    inner = archive.substr(slash + 1);
    archive.resize(slash);
}

// A request to the pack drivers: mode on archive, owned by window, with or without paths and
// subfolders; every other field as a request starts (no list, no source folder, nothing deselected).
PackDriverArgs PackRequest(int mode, const std::string& archive, HWND window, bool withPaths, bool recurse)
{
    PackDriverArgs a;
    a.Mode = mode;
    a.Archive = archive;
    a.Window = window;
    a.WithPaths = withPaths;
    a.Recurse = recurse;
    return a;
}

bool IsZipType(PackerTypeCode type) { return type == PackerZip || type == PackerZipInternal || type == PackerZipExternal; }

}  // namespace

// One string shared by all callers; MakeDirInZip and RenameInZip write it, and only after the
// driver has succeeded.
std::string& LastCreatedName()
{
    static std::string name;
    return name;
}

// Settles who does the work, then hands one request to that driver and returns its code unchanged.
// A refusal made here returns 1 before anything is packed.
int PackFiles(int mode, PackerTypeCode type, const std::string& archive, bool withPaths, bool recurse,
              HWND window, const std::vector<PackListEntry>& list, const std::string& sourceFolder,
              bool deleteSourceFolder, bool deselectAfter, const std::string& password)
{
    // The three ZIP codes fold into PackerZip, and internalZip keeps the difference:
    // PackerZipInternal forces the built-in writer, PackerZipExternal rules it out, and PackerZip
    // follows the InternalZip setting, with 1 as default.
    bool internalZip = false;
    if (type == PackerZip || type == PackerZipExternal)
        internalZip = type == PackerZip && ReadPackerInt("InternalZip", 1) != 0;
    if (type == PackerZipInternal)
        internalZip = true;
    if (IsZipType(type))
        type = PackerZip;

    std::string name = archive;
    const std::optional<std::string> split = SplitArchiveOptions(name);
    std::string options = split.value_or("");
    std::string inner;
    SplitInnerFolder(name, inner);
    const std::string source = sourceFolder.empty() ? ActivePanelFolder() : sourceFolder;
    // A move deletes what it packed: never a drive's root or the folder itself (the tree view's
    // root entry, "."); nothing is packed then.
    for (const PackListEntry& e : list) {
        std::string shown;
        if (mode == 3 && IsGuardedEntry(source, e.Name, shown, (e.Attr & faDirectory) != 0)) {
            TheEngineQuestions().Report(GuardedFolderNotice(shown));
            return 1;
        }
    }

    PackDriverArgs a = PackRequest(mode, name, window, withPaths, recurse);
    a.SourceFolder = source;
    a.InnerFolder = inner;
    a.List = &list;
    a.DeleteSourceFolder = deleteSourceFolder;
    a.DeselectAfterwards = deselectAfter;
    a.Reserved = 1;
    a.Password = password;
    if (type == PackerZip && internalZip) {
        // "-&v" asks for a spanned set, which the built-in writer makes; any other option is the
        // outside packer's.
        std::string rest = options;
        // The whole option text must match, in either case: "-&V" is cleared and stays with the
        // built-in writer, while "-&v -x" leaves text over and goes to the outside packer.
        if (strcasecmp(rest.c_str(), "-&v") == 0) {
            a.Spanned = true;
            rest.clear();
        }
        if (rest.find_first_not_of(' ') == std::string::npos)
            return RunPackZip(a);
    }
    // These drivers return before the checks below, so an inner folder or a multi-volume archive
    // is refused only on the way to an outside packer.
    if (type == PackerTar || type == PackerTgz || type > 10149)
        return RunPackTar(a, type);
    if (type == PackerGz)
        return RunPackGzip(a);

    auto dropSource = [&] {
        if (deleteSourceFolder && !source.empty())
            RemoveTempTree(source);
    };
    // Of the types that get this far, just UC2 and RAR may carry an inner folder. The refusal
    // still removes the source folder, if that was asked for, and drops the selection.
    if (!inner.empty() && type != PackerUc2 && type != PackerRar) {
        Refuse(window, 181);
        dropSource();
        DeselectActivePanelEntries();
        return 1;
    }
    if (IsMultiVolumeArchive(name.c_str())) {
        Refuse(window, 189);
        return 1;
    }
    const int code = ExternalPackFiles(a, type, options);
    // A code of -1 keeps the source folder; any other code, zero or not, lets it be removed when
    // the caller asked for that.
    if (code != -1)
        dropSource();
    return code;
}

// A null list stands for the active panel's selection and an empty archive name for the archive
// that panel shows.
void DeleteFromArchive(HWND window, const std::vector<PackListEntry>* list, const std::string& archive)
{
    const std::string path = archive.empty() ? ActiveArchive() : WithoutTrailingSlash(archive);
    if (IsMultiVolumeArchive(path.c_str())) {
        Refuse(window, 189);
        return;
    }
    PackerTypeCode type = GetArchiveType(path.c_str());
    const tfilecollection* shown = PanelState[ActivePanel].FileList.get();
    // Without a caller's list the entries come from the panel, so the kind recorded in its listing
    // outranks the one GetArchiveType finds.
    if (list == nullptr && shown != nullptr && shown->ArchiveKind != 0)
        type = PackerTypeCode(shown->ArchiveKind);
    std::vector<PackListEntry> selection;
    // Refers to the caller's list or to the local selection filled on the spot; a.List keeps only
    // the address, so selection has to live until the driver returns.
    const std::vector<PackListEntry>& entries = list != nullptr ? *list : (selection = ActiveSelection());

    PackDriverArgs a = PackRequest(PackModeDelete, path, window, true, true);
    a.List = &entries;
    a.DeselectAfterwards = true;
    if (type == PackerZip && ReadPackerInt("InternalZip", 1) != 0) {
        RunPackZip(a);
        return;
    }
    if (type == PackerTar || type == PackerTgz) {
        RunPackTar(a, type);
        return;
    }
    if (type == PackerGz) {
        // A GZ file holds one file: deleting it deletes the archive.
        FsDeleteFile(path.c_str(), false);
        if (LastFileError == 0)
            SendMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
        return;
    }
    std::vector<std::string> names;
    for (const PackListEntry& e : entries) {
        std::string n = e.Name;
        // Folders (attribute bit 0x10) are passed to the outside packer with a closing backslash,
        // "DOCS" as "DOCS\"; a name that already ends in one gets no second.
        if ((e.Attr & 0x10) && (n.empty() || n.back() != '\\'))
            n += '\\';
        names.push_back(n);
    }
    ExternalDeleteEntries(type, path, names, window);
}

// Tries the built-in unpacker where type and settings allow it, then the outside one; an empty
// target means a test of the archive. False also covers a password question the user did not
// answer.
bool UnpackArchive(HWND window, PackerTypeCode type, const std::string& archive, const std::string& target,
                   const std::string& mask, bool withPaths, BYTE& flags, bool reread, bool busyWindow, bool single)
{
    std::string folder = target;
    std::optional<std::string> options;
    if (!folder.empty()) {
        NormalizeUnpackTarget(folder);
        options = SplitArchiveOptions(folder);
        folder = WithoutTrailingSlash(folder);
    }
    const bool testing = folder.empty();
    BYTE volume = 0;
    DetectArchiveType(archive.c_str(), volume);
    // Only a set whose next volume is there goes to the outside arj as one: the flag alone is the
    // archive's word, and a single archive is unpacked as any other.
    const bool multiVolumeArj = type == PackerArj && volume != 0 && ArjVolumeParts(archive).size() > 1;
    // ZIP, ARJ and LZH follow their own settings, each with 1 as default; the other types listed
    // need none. A test run can use the built-in unpacker for ZIP, but not for ARJ or LZH.
    bool builtIn = (type == PackerZip && ReadPackerInt("InternalUnzip", 1) != 0) ||
                   (type == PackerArj && !testing && ReadPackerInt("InternalUnarj", 1) != 0) ||
                   (type == PackerLzh && !testing && ReadPackerInt("InternalUnlzh", 1) != 0) || type == PackerGz ||
                   type == PackerTar || type == PackerTgz || type >= PackerPluginFirst;
    if (multiVolumeArj || (options && !options->empty()))
        builtIn = false;
    auto rereadAfter = [&] {
        // Posted, so the reread waits for the message loop; a ZIP unpacked with single set asks
        // for none.
        if (reread && !(single && type == PackerZip))
            PostMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    };
    std::string password;
    if (builtIn) {
        const int r = UnpackArchiveInternal(type, archive, folder, mask, withPaths, flags, window);
        // 0 is success, and 2 ends the run as failed with no second try. 3 asks for the password
        // before going on towards the outside packer; any other code goes on without asking.
        if (r == 0 || r == 2) {
            rereadAfter();
            return r == 0;
        }
        if (r == 3 && !AskArchivePassword(window, password))
            return false;
    } else if (type == PackerZip || type == PackerArj || type == PackerRar) {
        // An encrypted first entry: the outside packer needs the password.
        ArchiveSearchRecord rec;
        const bool encrypted = ArchiveFindFirst(archive.c_str(), rec) == ArcListOk && (rec.Flags & ArcFlagEncrypted);
        ArchiveFindClose(rec);
        if (encrypted && !AskArchivePassword(window, password))
            return false;
    }
    if (type >= PackerPluginFirst || type == PackerGz || type == PackerTar || type == PackerTgz)
        return false;
    ExtUnpackRequest r;
    r.type = type;
    r.archive = archive;
    r.target = folder;
    r.options = options.value_or("");
    r.password = password;
    r.mask = mask.empty() ? "*.*" : mask;
    r.withPaths = withPaths;
    r.flags = &flags;
    r.window = window;
    r.busyWindow = busyWindow;
    r.multiVolume = multiVolumeArj;
    const bool ok = ExternalUnpack(r);
    // Rereads whatever the result, since a failed run may have left some files behind.
    if (reread)
        SendMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    return ok;
}

bool MakeDirInZip(const std::string& name, const std::string& archive, HWND window)
{
    PackDriverArgs a = PackRequest(PackModeAdd, archive, window, true, false);
    a.SingleName = name;
    const bool ok = RunPackZip(a) == 0;
    if (ok)
        LastCreatedName() = name;
    return ok;
}

bool RenameInZip(const std::string& oldName, const std::string& newName, const std::string& archive, HWND window)
{
    PanelState[ActivePanel].ListingCheckValue = -1;
    PackDriverArgs a = PackRequest(PackModeRename, WithoutTrailingSlash(archive), window, true, false);
    a.SingleName = oldName;
    a.SingleSource = newName;
    if (RunPackZip(a) != 0)
        return false;
    // The remembered name takes the panels' form, with backslashes and none at the end:
    // "docs/new/" is kept as "docs\new".
    std::string shown = newName;
    for (char& c : shown)
        if (c == '/')
            c = '\\';
    while (!shown.empty() && shown.back() == '\\')
        shown.pop_back();
    LastCreatedName() = shown;
    return true;
}

// Expands each line of the list file, wildcards included, into entries for one run of the built-in
// ZIP writer. It returns without a message when the file cannot be opened or nothing matches.
void PackFromListFile(const std::string& listFile, const std::string& archive)
{
    const auto host = kvhost::HostPathOf(listFile);
    if (!host)
        return;
    std::ifstream in(*host, std::ios::binary);
    if (!in)
        return;
    std::string folder = ActivePanelFolder();
    if (folder.empty())
        folder = GetPanelDir(ActivePanel);
    folder = WithoutTrailingSlash(folder);
    std::vector<PackListEntry> list;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() > 511)
            line.resize(511);
        // With its closing backslash gone, "DOCS\" is searched as "DOCS" and finds the folder
        // itself.
        if (!line.empty() && line.back() == '\\')
            line.pop_back();
        if (line.empty())
            continue;
        const bool absolute = (line.size() >= 2 && line[1] == ':') || line.rfind("\\\\", 0) == 0;
        // With the folder "C:\work", the line "sub\*.txt" is searched as "C:\work\sub\*.txt", and
        // a match a.txt is listed as "sub\a.txt", because the search answers bare names and part
        // restores the rest.
        const std::string pattern = absolute ? line : folder + "\\" + line;
        const std::size_t cut = line.rfind('\\');
        const std::string part = cut == std::string::npos ? std::string() : line.substr(0, cut + 1);
        SearchRecord rec {};
        for (FsFindFirst(pattern.c_str(), 55, rec); LastFileError == 0; FsFindNext(rec)) {
            const std::string found = rec.Name;
            if (found == "." || found == "..")
                continue;
            PackListEntry e;
            e.Name = part + found;
            e.Attr = rec.Attr;
            e.Size = rec.Size();
            e.Time = rec.Time;
            // Taken before the push, so the order counts up from 0 across all lines of the list
            // file.
            e.ReadOrder = std::int64_t(list.size());
            list.push_back(std::move(e));
        }
        FsFindClose(rec);
    }
    if (list.empty())
        return;
    PackDriverArgs a = PackRequest(PackModeAdd, archive, MainFormHandle(), true, true);
    a.SourceFolder = folder;
    a.List = &list;
    RunPackZip(a);
}

std::string ActivePanelFolder()
{
    std::string folder = GetPanelPath(ActivePanel);
    if (folder.empty()) {
        char current[MAX_PATH] = {};
        FsGetDir(current, 0, sizeof current);
        folder = current;
    }
    return folder;
}

namespace {

// A ZIP, TAR or GZ driver under its progress window (two bars for a list of more than one entry);
// what was packed is deselected after a success when asked.
int RunWithWindow(PackDriverArgs& a, const std::function<int(const PackDriverArgs&)>& driver)
{
    // The request is the copy the RunPack functions took by value, so the defaults filled in here
    // do not reach their caller.
    if (a.BaseFolder.empty())
        a.BaseFolder = ActivePanelFolder();
    ProgressWindowOnDemand window(a.Window, (a.List && a.List->size() > 1) ? 2 : 1);
    // A caller's own progress display is kept. Otherwise the pointer leads to the local window,
    // which is valid only until this function returns, so the driver must not keep it.
    if (a.Progress == nullptr)
        a.Progress = &window;
    const int result = driver(a);
    if (result == PackOk && a.DeselectAfterwards)
        DeselectActivePanelEntries();
    return result;
}

}  // namespace

int RunPackZip(PackDriverArgs a)
{
    return RunWithWindow(a, [](const PackDriverArgs& args) { return PackZipInternal(args); });
}

int RunPackTar(PackDriverArgs a, PackerTypeCode type)
{
    return RunWithWindow(a, [type](const PackDriverArgs& args) { return PackTarInternal(args, type); });
}

int RunPackGzip(PackDriverArgs a)
{
    return RunWithWindow(a, [](const PackDriverArgs& args) { return PackGzipInternal(args); });
}
