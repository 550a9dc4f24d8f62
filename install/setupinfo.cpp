/*
 * Finds the setup information file beside the program and reads the run's settings from it.
 * ReadSetupBasics comes first, because the other readers take the file's path from the shared run
 * state. SetLanguageSections then chooses the section names that the numbered entries are read
 * from. Language strings go through ReadLanguageString, which falls back to the section without
 * its language code. WriteIniEntries uses all of this and lets AllowedIniFile decide on each file.
 */
#include "install/setupinfo.h"

#include <algorithm>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/unpacktarget.h"
#include "install/installfiles.h"
#include "install/setupstate.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"

// ---- Constants ----------------------------------------------------------------------------

namespace {

// What a missing key of a language section reads as.
constexpr const char* kMissing = "?!?!?!";
constexpr int kMaxIniEntries = 101;

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

std::string SetupInformationFile(const std::string& programPath)
{
    // A dot before the last separator belongs to a folder: "C:\a.b\setup" becomes
    // "C:\a.b\setup.inf", while "C:\kv\kvsetup.exe" becomes "C:\kv\kvsetup.inf".
    const std::size_t slash = programPath.find_last_of("\\/");
    const std::size_t dot = programPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return programPath + ".inf";
    return programPath.substr(0, dot + 1) + "inf";
}

std::string ReadSetupString(const std::string& section, const std::string& key, const std::string& defaultValue,
                            std::size_t size)
{
    // One more than size, for the terminating zero.
    std::vector<char> buffer(size + 1, 0);
    GetPrivateProfileString(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(), int(buffer.size()),
                            SetupRun().infPath.c_str());
    return buffer.data();
}

std::string ReadLanguageString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               std::size_t size)
{
    // The marker tells a missing key from one that is present but empty; an empty value is
    // returned as it is. The size must be at least 6, or the marker comes back cut and is taken
    // for a value.
    const std::string value = ReadSetupString(section, key, kMissing, size);
    if (value != kMissing)
        return value;
    if (SetupRun().languageNumber == 1 || section.empty())
        return defaultValue.substr(0, size);
    // With code 'd', "installd" falls back to "install".
    return ReadSetupString(section.substr(0, section.size() - 1), key, defaultValue, size);
}

void SetLanguageSections(char code)
{
    SetupRunState& run = SetupRun();
    run.languageCode = code;
    const std::string suffix = code != 0 ? std::string(1, code) : std::string();
    run.installSection = "install" + suffix;
    run.groupSection = "Group" + suffix;
    run.iniSection = "ini" + suffix;
}

std::string AllowedIniFile(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find_first_of("\\/:") == std::string::npos)
        return IsUnsafeMemberPath(name) ? std::string() : InstallWindowsFolder() + "\\" + name;
    const std::size_t root = InstallRootLength(name, true);
    if (root == 0 || IsUnsafeUnpackTarget(name, root))
        return {};
    return name;
}

void WriteIniEntries()
{
    for (int i = 1; i <= kMaxIniEntries; ++i) {
        // A missing number reads as empty and ends the loop, so the numbering must have no gap. An
        // incomplete or refused entry is only skipped.
        const std::string entry = ReadLanguageString(SetupRun().iniSection, std::to_string(i), "");
        if (entry.empty())
            return;
        const std::vector<std::string> f = TokenList(entry, ',');
        if (f.size() < 3 || f[2].empty())
            continue;
        const std::string file = AllowedIniFile(f[0]);
        if (file.empty())
            continue;
        // The fields are file, section, key and value. Without a fourth field the null value makes
        // the call delete the key.
        WritePrivateProfileString(f[1].c_str(), f[2].c_str(), f.size() > 3 ? f[3].c_str() : nullptr, file.c_str());
    }
}

bool ReadSetupBasics(const std::string& programPath)
{
    SetupRunState& run = SetupRun();
    run.shellReleased = false;
    run.restart = false;
    char shell[260] = "";
    GetPrivateProfileString("boot", "shell", "progman.exe", shell, sizeof shell, "system.ini");
    run.oldShell = kvwin::LowerText(shell);
    // Must be set before the ReadSetupString calls below, which read from this path.
    run.infPath = SetupInformationFile(programPath);
    // The folder keeps its trailing backslash, so file names can be appended directly.
    const std::size_t slash = run.infPath.rfind('\\');
    run.sourceFolder = slash == std::string::npos ? std::string() : run.infPath.substr(0, slash + 1);
    run.programName = ReadSetupString("Installation", "Program", "");
    run.copyright = ReadSetupString("Installation", "Copyright", "");
    run.caption = "Installation " + run.programName;
    // Reading a missing file just yields the defaults, so only opening it shows whether it is
    // there.
    const FsHandle probe = FsOpen(run.infPath.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    FsClose(probe);
    return true;
}
