// The archive commands' place in the main window: the archive unit's hooks into the main timer
// (a changed watched copy is repacked), the start-up clean-up of temporary trees, the file
// operations' overwrite questions for the unpackers, and command 508.
#include "mainwin/archivecmds.h"

#include "archive/arccmds.h"
#include "archive/arcfront.h"
#include "archive/arclist.h"
#include "archive/arctemp.h"
#include "archive/packinfd.h"
#include "archive/packset.h"
#include "archive/unpacksel.h"
#include "foundation/commands.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "foundation/smallsvc.h"
#include "config/usercmd.h"
#include "foundation/userkeys.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/packcmds.h"
#include "panels/copymove.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "panels/panelarchive.h"
#include "panels/panelstatus.h"
#include "panels/treefile.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/forms.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// 508 from the menu: Ctrl proposes no target, Ctrl+Shift+Alt sets the second flag too.
LONG PackFlagsOfClick(WORD modifiers)
{
    const bool ctrl = (modifiers & kKeyCtrl) != 0;
    const bool all = ctrl && (modifiers & (kKeyShift | kKeyAlt)) == (kKeyShift | kKeyAlt);
    return (ctrl ? kPackNoTarget : 0) | (all ? kPackSecondFlag : 0);
}

// Command 508: a remote panel beeps; an archive panel packs its selected entries into another
// archive (kPackNoTarget: proposed in its own folder); else the selection is packed.
void PackRow(TKORVANE&, WORD, LONG extra)
{
    if (PanelIsRemote(ActivePanel)) {
        MessageBeep(0);
        return;
    }
    const bool ctrl = (extra & kPackNoTarget) != 0;
    const tfilecollection* list = PanelFileList(ActivePanel);
    if (list != nullptr && list->ArchiveKind != 0)
        return PackFromArchiveCommand(std::string(), MainFormHandle(), ctrl);
    PackCommand(MainFormHandle(), ctrl, (extra & kPackSecondFlag) != 0);
}

// ---- an entry of an archive panel opened ----

std::string ExtensionOfName(const std::string& name)
{
    const std::size_t slash = name.find_last_of('\\');
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                   : name.substr(dot + 1);
}

std::string BaseName(const std::string& name)
{
    const std::size_t slash = name.find_last_of('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string WithoutTrail(std::string name)
{
    while (!name.empty() && (name.back() == '\\' || name.back() == '.'))
        name.pop_back();
    return name;
}

// The listing record of the entry: from the list entry itself for UC2, else from the archive.
bool FindEntryRecord(const std::string& archive, const tfilecollection& list, const tfileitem& item,
                     ArchiveSearchRecord& rec)
{
    if (GetArchiveType(archive.c_str()) == PackerUc2) {
        rec.Type = PackerUc2;
        std::snprintf(rec.Name, sizeof rec.Name, "%s", item.Name.c_str());
        rec.Size = item.SizeLow;
        rec.DateTime = item.Time;
        rec.Attr = item.Attr;
        return true;
    }
    rec.Type = static_cast<PackerTypeCode>(list.ArchiveKind);
    const std::string wanted = WithoutTrail(item.Name);
    for (int r = ArchiveFindFirst(archive.c_str(), rec); r == ArcListOk; r = ArchiveFindNext(rec))
        if (strcasecmp(WithoutTrail(rec.Name).c_str(), wanted.c_str()) == 0) {
            ArchiveFindClose(rec);
            return true;
        }
    ArchiveFindClose(rec);
    return false;
}

// How long a program started on an archive unpacked whole may take to end after its box was
// closed before its folder is left to the next start.
constexpr DWORD kProgramEndWaitMs = 1000;

// Whether the started process still runs once ms have passed; meanwhile the interface keeps
// working (messages are processed) and the wait ends as soon as the process has ended.
bool ProgramStillRunsAfter(HANDLE process, DWORD ms)
{
    if (process == 0)
        return false;
    const DWORD start = GetTickCount();
    while (FsProcessRunning(process, false)) {
        if (GetTickCount() - start >= ms || Application->Terminated())
            return true;
        Application->ProcessMessages();
    }
    return false;
}

// Starts an unpacked file: a program by itself, a document through its association.
int StartUnpacked(HWND main, const std::string& file, bool program, const std::string& verb, HANDLE& process)
{
    std::string folder = file.substr(0, file.find_last_of('\\'));
    if (folder.size() == 2)
        folder += '\\';
    FsChDirPath(folder.c_str());
    const int result = FsShellExecute(main, program ? nullptr : verb.c_str(), file.c_str(), "", folder.c_str(),
                                      SW_SHOWNORMAL, true, &process);
    ReportExecError(main, result);
    return result;
}

}  // namespace

void RunArchiveEntry(PanelSide side, bool openAsArchive, bool infoOnly, bool shift)
{
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    if (list == nullptr || index < 0 || index >= list->Count())
        return;
    const tfileitem& item = *list->At(index);
    const HWND main = MainFormHandle();
    const std::string archive = GetPanelArchiveFile(side);
    const std::string ext = ExtensionOfName(item.Name);
    if (!infoOnly && ((IsArchiveExt(ext.c_str()) && !shift) || openAsArchive)) {
        // A nested archive: its copy in the temporary folder is shown as an archive, watched so
        // that what changes in it goes back into this archive when the panel leaves it.
        // The outer archive is stamped before the copy is taken: a change by another program
        // while the copy is shown is seen when it would go back.
        const std::string name = BaseName(item.Name);
        const std::string folder = TempCopyFolder(name);
        const std::string panelPath = GetPanelFullPath(side);
        const auto outerBefore = StampOfFile(panelPath.substr(0, std::size_t(list->ArchivePathLen)));
        if (folder.empty() || !UnpackFiles(ActiveArchivePanelView(), folder, true, false, uoOverwrite, main))
            return;
        const std::string file = folder + name;
        if (FsPathKind(file.c_str()) == 1) {
            FsSetAttr(file.c_str(), 0x20);
            WatchArchiveInPanel(file, panelPath, side, list->ArchivePathLen, name, outerBefore);
            ReadPanelArchive(0, file.c_str(), "", PanelState[side].FilterText.c_str(), side, false, false);
        }
        return;
    }
    ArchiveSearchRecord rec;
    if (!FindEntryRecord(archive, *list, item, rec))
        return;
    const bool expert = ReadPackerInt("ExpertMode", 0) != 0;
    const int choice = expert && !infoOnly ? 1 : ShowPackedFileInfo(main, rec);
    if (choice == 0) {
        FocusPanelList(side);
        return;
    }
    if ((RestrictInterface & 0x80) != 0) {
        MessageBeep(0);
        return;
    }
    const std::string lower = kvwin::LowerText(ext);
    const bool program = lower == "exe" || lower == "com" || lower == "bat" || lower == "pif";
    std::string verb;
    if (!program) {
        bool known = false;
        verb = GetDefaultVerbForExt(ext.c_str(), &known);
        char line[MAX_PATH] = "";
        GetProfileString("Extensions", ext.c_str(), "not found", line, sizeof line);
        const std::string host = kvhost::HostPathOf(BaseName(item.Name)).value_or(BaseName(item.Name));
        if (!known && std::strcmp(line, "not found") == 0 && kvwin::AssociatedCommand(host, "open").empty()) {
            MessageBeep(MB_ICONASTERISK);
            char text[600];
            std::snprintf(text, sizeof text, LangStr(52), BaseName(item.Name).c_str());
            MessageBox(main, text, kApplicationTitle, MB_ICONINFORMATION);
            return;
        }
    }
    HANDLE process = 0;
    if (choice == 1) {
        std::string copy = archive + "/" + item.Name;
        if (!ExtractToTemp(std::uint64_t(rec.HeaderOffset), copy, false, false) || copy.empty() || copy[0] != '\t')
            return;
        const std::string file = copy.substr(1);
        const CopyStamp before = StampCopy(file);
        const int result = StartUnpacked(main, file, program, verb, process);
        WatchArchiveCopy(result, process, file, before, GetPanelFullPath(side), std::string(), item.Name);
        return;
    }
    // Everything unpacked into a folder of its own, removed once the program has ended.
    std::string folder;
    if (!MakeUniqueTempDir(folder))
        return;
    BYTE flags = 0;
    if (!UnpackArchive(main, static_cast<PackerTypeCode>(list->ArchiveKind), archive, folder, "*.*", true, flags, false,
                       true, false)) {
        RemoveTempTree(folder);
        return;
    }
    StartUnpacked(main, folder + item.Name, program, verb, process);
    MessageBox(main, LangStr(1371), kApplicationTitle, MB_OK);
    if (ProgramStillRunsAfter(process, kProgramEndWaitMs))
        WriteIniString("Configuration", "WipeDir", folder.c_str());
    else
        RemoveTempTree(folder);
}

void DeselectActivePanelAfterPack()
{
    for (int i = 0; i < PanelListCount(ActivePanel); ++i)
        PanelListSelect(ActivePanel, false, i);
    UpdatePanelStatus(ActivePanel);
}

void InstallArchiveCommands()
{
    RegisterCommandRows({{CmPack, CmPack, &PackRow, &PackFlagsOfClick}});
}
