/*
 * Carries out an installation once the target folder is chosen. RunInstallation checks the target,
 * closes running programs and installs the listed entries into a staging folder, which is
 * committed only when every entry went through. INI entries, the launcher and the menu group
 * follow the commit, because they concern the files in their final place. The shared run state
 * carries paths, byte counts and the last result between the steps. Past the opening checks,
 * success and failure both run through the same closing steps at the end.
 */
#include "install/setuprun.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "install/closeprograms.h"
#include "install/installfiles.h"
#include "install/progman.h"
#include "install/setupinfo.h"
#include "install/setupprogress.h"
#include "install/setupstate.h"
#include "install/staging.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/shell.h"
#include "platform/win16/user.h"

// ---- Types --------------------------------------------------------------------------------

namespace {

// An empty function means that programs are really started; tests put their own in its place.
std::function<void(const std::string&)>& Starter()
{
    static std::function<void(const std::string&)> starter;
    return starter;
}

void ResetStarter() { Starter() = nullptr; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetStarter);

// The type decides how and where an entry is installed: Z unpacks a zip, M a zip nested in another
// and named by param, S and W copy to the System and Windows folders, and others are copied to the
// install root.
struct InstallEntry {
    std::string file;
    char type = ' ';
    std::string param;
};

// ---- File-local helpers -------------------------------------------------------------------

void StartProgram(const std::string& commandLine)
{
    if (Starter())
        Starter()(commandLine);
    else
        WinExec(commandLine.c_str(), SW_SHOWMINNOACTIVE);
}

void EndRun()
{
    // Posted, not sent, so the window handles the close only after RunInstallation has returned to
    // the message loop.
    if (SetupRun().setupWindow != 0)
        PostMessage(SetupRun().setupWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}

std::vector<InstallEntry> ReadInstallEntries()
{
    std::vector<InstallEntry> entries;
    for (int i = 1;; ++i) {
        // The first missing or empty number ends the list, so entries after a gap are not read.
        const std::string value = ReadLanguageString(SetupRun().installSection, std::to_string(i), "");
        if (value.empty())
            return entries;
        const std::vector<std::string> f = TokenList(value, ',');
        InstallEntry e;
        e.file = f[0];
        // The letter counts in either case. The cast matters because toupper is undefined for
        // negative char values.
        if (f.size() > 1 && !f[1].empty())
            e.type = char(std::toupper(static_cast<unsigned char>(f[1][0])));
        if (f.size() > 2)
            e.param = f[2];
        entries.push_back(e);
    }
}

// A path of the staging folder as the user knows it: below the target.
std::string Shown(const std::string& path)
{
    // Paths outside the staging folder, such as those in the Windows folder, come back unchanged.
    const SetupRunState& run = SetupRun();
    if (!run.installRoot.empty() && path.compare(0, run.installRoot.size(), run.installRoot) == 0)
        return run.targetFolder + path.substr(run.installRoot.size());
    return path;
}

// A target folder that another user can change is refused: its owner or anyone who may write in
// it (or in a folder above it) could replace the program that the menu entry starts. The message
// names the folder they could change.
bool TargetIsPrivate()
{
    SetupRunState& run = SetupRun();
    const auto host = kvhost::HostPathOf(run.targetFolder);
    std::string changeable;
    if (!host || !kvhost::OthersCanChangeFolder(*host, &changeable))
        return true;
    // The folder found may lie above the target, so its own name is shown; the target stands in
    // when it has no Windows form.
    const std::string shown = kvhost::WindowsPathOf(changeable).value_or(run.targetFolder);
    SetupMessage(0, SetupString(SetupText::TargetNotPrivate, shown), run.caption, MB_OK | MB_ICONSTOP);
    return false;
}

bool AskTargetCheck()
{
    SetupRunState& run = SetupRun();
    // Asked before the existence test, so it also covers a target that has yet to be made.
    if (!TargetIsPrivate())
        return false;
    if (!FsIsDirectory(run.targetFolder.c_str()))
        return true;
    // The source folder ends in a backslash and the target has been trimmed, except for a root
    // such as "C:\", hence both comparisons. Installing over the folder the setup runs from raises
    // no question.
    if (kvwin::LowerText(run.targetFolder + "\\") == kvwin::LowerText(run.sourceFolder) || kvwin::LowerText(run.targetFolder) == kvwin::LowerText(run.sourceFolder))
        return true;
    return SetupMessage(0, SetupString(SetupText::DirectoryExists), run.caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The total behind the second bar. The cases must match those of InstallOne, or the bar would not
// fit the bytes really handled.
DWORD SizePass(const std::vector<InstallEntry>& entries)
{
    DWORD total = 0;
    for (const InstallEntry& e : entries) {
        const std::string source = SetupRun().sourceFolder + e.file;
        if (e.type == 'Z')
            total += ZipMembersSize(source.c_str(), 0, 0);
        else if (e.type == 'M')
            total += NestedZipSize(source.c_str(), e.param.c_str());
        else
            total += PlainFileSize(source.c_str());
    }
    return total;
}

std::string DestinationFolder(char type)
{
    if (type == 'S')
        return InstallSystemFolder(false);
    if (type == 'W')
        return InstallWindowsFolder();
    // During the run this is the staging folder, so these entries reach the target only with the
    // commit.
    return SetupRun().installRoot;
}

// A read error names the source, a write error the destination as the user knows it. Results
// without a case here show no box.
void ShowResultMessage(std::int16_t result, const std::string& source)
{
    SetupText text;
    std::string arg;
    switch (result) {
    case InstallReadError: text = SetupText::ErrorReading; arg = source; break;
    case InstallWriteError: text = SetupText::ErrorWriting; arg = Shown(SetupRun().errorFile); break;
    case InstallCancelled: text = SetupText::Aborted; break;
    case InstallDiskFull: text = SetupText::DiskFull; break;
    default: return;
    }
    SetupMessage(SetupProgressWindow(), SetupString(text, arg), SetupRun().caption, MB_ICONEXCLAMATION | MB_OK);
}

// One entry; the result as the pass counts it.
std::int16_t InstallOne(const InstallEntry& e)
{
    SetupRunState& run = SetupRun();
    const std::string source = run.sourceFolder + e.file;
    std::string folder = DestinationFolder(e.type);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    const std::string destination = folder + e.file;
    const bool windowsFile = e.type == 'S' || e.type == 'W';
    if (windowsFile) {
        // Only results 0 and 1 let a System or Windows file be copied; with any other the existing
        // file stays and the entry counts as done.
        const std::int16_t v = CompareFileVersions(source.c_str(), destination.c_str());
        if (v != 0 && v != 1)
            return InstallDone;
    }
    // Set before the copy, because ShowResultMessage names this file after a write error.
    run.errorFile = destination;
    std::int16_t r;
    if (e.type == 'Z')
        r = InstallZipMembers(source.c_str(), destination.c_str(), run.done, run.total, 0, 0);
    else if (e.type == 'M')
        r = InstallNestedZip(source.c_str(), destination.c_str(), e.param.c_str(), run.done, run.total);
    else
        r = CopyInstallFile(source.c_str(), destination.c_str(), run.done, run.total);
    // A System or Windows file that could not be put in place is reported separately and does not
    // stop the remaining entries.
    if (windowsFile && r != InstallDone) {
        ReportUnreplaceableFile(e.type == 'W' ? InstallKind::Windows : InstallKind::System, destination);
        return InstallDone;
    }
    if (r == InstallHandled || r == InstallSameFile)
        return InstallDone;
    ShowResultMessage(r, source);
    return r;
}

void OfferGroup()
{
    // "none" serves as both the default and a possible value, so a missing name and an explicit
    // "none" each mean no group.
    const std::string group = ReadLanguageString(SetupRun().groupSection, "Groupname", "none", 63);
    if (group == "none")
        return;
    if (SetupMessage(SetupProgressWindow(), SetupString(SetupText::CreateGroupQuestion), SetupRun().caption,
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The leading line break puts the text on the second line of the file control.
    SetupProgressSetFile("\n" + SetupString(SetupText::CreatingGroup));
    if (InitiateProgmanDde())
        CreateProgramGroup(group);
}

// The installed program: the first group item's file.
std::string InstalledProgram()
{
    const std::string item = ReadLanguageString(SetupRun().groupSection, "1", "", 127);
    // The file name runs up to the first quotation mark, or to the end without one:
    // korvane.exe"Korvane" gives korvane.exe. The target already ends in a backslash when this is
    // called.
    const std::string file = item.substr(0, item.find('"'));
    return file.empty() ? std::string() : SetupRun().targetFolder + file;
}

void AfterSuccess()
{
    RemoveIdenticalBackups();
}

void ClosingMessage()
{
    SetupRunState& run = SetupRun();
    // Any result but zero gets the failure message, even when a restart was also asked for.
    if (run.lastResult != 0) {
        SetupMessage(0, SetupString(SetupText::NotSuccessful), run.caption, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    if (run.restart) {
        // A replaced file takes effect at the next start: the running copies are closed and the
        // installed program is started once. Nothing ends the user's session.
        if (SetupMessage(0, SetupString(SetupText::RestartQuestion), "install", MB_YESNO | MB_ICONQUESTION) == IDYES &&
            CloseRunningPrograms()) {
            const std::string program = InstalledProgram();
            if (!program.empty())
                StartProgram(program);
        }
        return;
    }
    SetupMessage(0, SetupString(SetupText::Successful), run.caption, MB_ICONINFORMATION | MB_OK);
}

// The passes over the staging folder; the last result.
std::int16_t InstallIntoStaging(const std::vector<InstallEntry>& entries)
{
    SetupRunState& run = SetupRun();
    // Measured before the dialog opens but passed to it afterwards, since opening resets the
    // progress state.
    run.total = SizePass(entries);
    run.done = 0;
    if (run.setupWindow != 0)
        EnableWindow(run.setupWindow, FALSE);
    OpenProgressDialog(run.setupWindow);
    SetupProgressSetTotal(run.total);
    SetupProgressSetAction(SetupString(SetupText::BackupData));
    // Runs before the first entry, while the files already installed are still unchanged.
    BackupListedFiles();
    SetupProgressSetAction(SetupString(SetupText::InstallingFile));
    // An empty list counts as success. Otherwise the loop stops at the first failure, and that
    // result is returned.
    std::int16_t result = InstallDone;
    for (const InstallEntry& e : entries) {
        result = InstallOne(e);
        if (result != InstallDone)
            break;
    }
    SetupProgressSetSecond(100);
    return result;
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

void SetSetupStarterForTests(std::function<void(const std::string&)> starter) { Starter() = std::move(starter); }

// Takes off up to two trailing backslashes but keeps the one of a drive root: "C:\KV\\" becomes
// "C:\KV", and "C:\" stays.
std::string TrimTargetFolder(std::string t)
{
    if (t.size() > 2 && t.back() == '\\' && t[t.size() - 2] != ':')
        t.pop_back();
    if (t.size() > 3 && t.back() == '\\')
        t.pop_back();
    return t;
}

void RunInstallation()
{
    SetupRunState& run = SetupRun();
    run.targetFolder = TrimTargetFolder(run.targetFolder);
    if (!AskTargetCheck()) {
        EndRun();
        return;
    }
    // The folder must not be empty here. From now on it ends in one backslash, which later steps
    // rely on when they append file names.
    if (run.targetFolder.back() != '\\')
        run.targetFolder += '\\';
    // Without long names the folder is put in capitals; AnsiUpper works in place on a
    // zero-terminated buffer.
    if (!run.longNames) {
        std::vector<char> upper(run.targetFolder.begin(), run.targetFolder.end());
        upper.push_back(0);
        AnsiUpper(upper.data());
        run.targetFolder = upper.data();
    }
    // Done before anything is written; when it fails, the run ends with the target untouched.
    if (!CloseRunningPrograms()) {
        EndRun();
        return;
    }
    // A local object whose address the engines hold until SetEngineQuestions(nullptr) below. A
    // return added in between would leave them with a dangling pointer.
    CancelAllQuestions noQuestions;
    SetEngineQuestions(&noQuestions);
    std::optional<StagingFolder> staging;
    // Must come before the new staging folder is made, so that only remains of earlier runs are
    // removed.
    if (auto host = kvhost::HostPathOf(TrimTargetFolder(run.targetFolder)))
        RemoveLeftoverStaging(*host);
    staging = MakeStagingFolder(run.targetFolder);
    if (staging) {
        run.installRoot = staging->windowsStaging;
        run.lastResult = InstallIntoStaging(ReadInstallEntries());
    } else {
        run.errorFile = run.targetFolder;
        run.lastResult = InstallWriteError;
        // Opened here as well, because the error box takes the progress window as its owner.
        OpenProgressDialog(run.setupWindow);
        ShowResultMessage(run.lastResult, "");
    }
    if (run.lastResult == InstallDone) {
        AfterSuccess();
        // A failed commit turns the success into a write error, so the steps below treat it like a
        // failed copy.
        if (!CommitStagingFolder(*staging)) {
            run.errorFile = run.targetFolder;
            run.lastResult = InstallWriteError;
            ShowResultMessage(run.lastResult, "");
        }
    }
    // Reached after a failed entry as well as after a failed commit.
    if (staging && run.lastResult != InstallDone)
        DropStagingFolder(*staging);
    // The staging folder is no longer in use, so the install root is the target itself again.
    run.installRoot = run.targetFolder;
    if (run.lastResult == InstallDone) {
        // These steps come after the commit because the launcher and the menu items point to files
        // in the target.
        WriteIniEntries();
        const std::string program = InstalledProgram();
        if (!program.empty())
            WriteLauncher(program);
        OfferGroup();
    }
    SetEngineQuestions(nullptr);
    // Closed before the last message, which has no owner window; this also enables the setup
    // window again.
    ProgressClose();
    ClosingMessage();
    // The old shell starts only after the user has answered the closing message.
    if (run.shellReleased)
        StartProgram(run.oldShell);
    EndRun();
}
