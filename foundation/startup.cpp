// The start-up settings unit.
#include "foundation/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/mainprocs.h"
#include "foundation/runtime.h"
#include "foundation/thunks.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/keystate.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"

// ---- globals ----

WORD PrimaryButtonKey = VK_LBUTTON;
WORD SecondaryButtonKey = VK_RBUTTON;
char DefaultDriveRoot[4] = "c:\\";
BYTE IsWinNT = 0;
BYTE IsOS2 = 0;
BYTE IsWin95OrLater = 0;
BYTE IsWin95Family = 0;
WORD WindowsVersionNumber = 0;
const char* FloppyCaption35 = "";
const char* FloppyCaption525 = "";
char FtpSettingsFilePath[MAX_PATH] = "kcx_ftp.ini";
char HelpFilePath[MAX_PATH] = "";
char PanelStartPath[2][512] = {};
char LastLocalPath[2][MAX_PATH] = {};
char LastSelectionMask[MAX_PATH] = "*.*";
char FindFilesText[MAX_PATH] = "";
std::int16_t StartupDelaySeconds = 0;

namespace {

// ---- constants ----

constexpr int SM_SWAPBUTTON = 23;
// The one-half and one-quarter characters of the ANSI code page (UTF-8 here) and an inch mark.
const char kCaption35Ansi[] = "3\xC2\xBD\"";
const char kCaption525Ansi[] = "5\xC2\xBC\"";
const char kCaption35Plain[] = "3 1/2\"";
const char kCaption525Plain[] = "5 1/4\"";

// ---- file-local helpers ----

void CopyBounded(char* target, const std::string& text, size_t room)
{
    const size_t n = kvwin::Utf8FittingLength(text, room - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// The part of a text after its last backslash (DBCS-aware), or the whole text.
const char* NamePart(const char* path)
{
    const char* slash = StrRScanDbcs(path, '\\');
    return slash ? slash + 1 : path;
}

// The value of a key: quoted to the next quote, else to the next blank. Returns the position
// after the terminator (the end when there is none).
const char* ScanValue(const char* p, std::string& value)
{
    char stop = ' ';
    if (*p == '"') {
        stop = '"';
        ++p;
    }
    const char* end = StrScanDbcs(p, stop);
    if (end == nullptr) {
        value = p;
        return p + std::strlen(p);
    }
    value.assign(p, static_cast<size_t>(end - p));
    return end + 1;
}

bool IsDecimal(const std::string& s, long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return *end == '\0' && out >= -32768 && out <= 32767;
}

// A value longer than its buffer is not taken: a cut path would name another file.
void TakePath(char* target, size_t room, const std::string& value)
{
    if (!value.empty() && value.size() < room)
        CopyBounded(target, value, room);
}

// A parameter from Linux may hold blanks (one argv element); quoted, it stays one value when the
// parameters are joined into one text. An absolute host path becomes a Windows path.
std::string ParameterText(const std::string& parameter)
{
    std::string p = parameter;
    if (p.size() > 2 && p[0] == '/' && std::getenv("HOME") != nullptr) {
        if (FILE* probe = std::fopen(p.c_str(), "r")) {
            std::fclose(probe);
            p = kvhost::WindowsPathOf(p).value_or(p);
        }
    }
    if (p.find(' ') != std::string::npos && p.find('"') == std::string::npos) {
        // Keep a key's "=" outside the quotes, so L="c:\my files" reads as the parser expects.
        const bool isKey = p.size() > 2 && p[1] == '=';
        return isKey ? p.substr(0, 2) + "\"" + p.substr(2) + "\"" : "\"" + p + "\"";
    }
    return p;
}

// The 32-bit GetVersion through the file-system layer's binding (0 when it is not bound). The
// codec library carries this unit too and links no dialog code, so the version is asked here
// rather than through the shell services.
DWORD Win32VersionOfLayer()
{
    return FsWin32.GetVersion >= 0 ? CallWin32Function({}, FsWin32.GetVersion) : 0;
}

}  // namespace

// ---- the unit's functions ----

void InitDefaultDriveRoot()
{
    std::strcpy(DefaultDriveRoot, "c:\\");
    if (kvhost::HostPathOf("C:\\"))
        return;
    char path[MAX_PATH];
    GetModuleFileName(0, path, sizeof(path));
    if (path[0] == '\\' && path[1] == '\\')
        FsGetDir(path, 0, sizeof(path));
    CopyBounded(DefaultDriveRoot, std::string(path, strnlen(path, 3)), sizeof(DefaultDriveRoot));
}

// The display's character set is the ANSI one here (UTF-8), so the captions use the fraction
// characters; the plain captions stay for a display that has no such characters.
void ChooseFloppyCaptions()
{
    const bool ansiCharset = true;
    FloppyCaption35 = ansiCharset ? kCaption35Ansi : kCaption35Plain;
    FloppyCaption525 = ansiCharset ? kCaption525Ansi : kCaption525Plain;
}

void ResolveProgramDirPath(char* path, const char* moduleFileName)
{
    if (path[0] != '.' || path[1] != '\\')
        return;
    std::string dir(moduleFileName, static_cast<size_t>(NamePart(moduleFileName) - moduleFileName));
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    CopyBounded(path, dir + (path + 2), MAX_PATH);
}

void LocateSettingsFiles()
{
    char module[MAX_PATH];
    GetModuleFileName(0, module, 249);
    LocateSettingsFilesOf(module);
}

void LocateSettingsFilesOf(const char* module)
{
    std::string dir(module, static_cast<size_t>(NamePart(module) - module));
    const std::string programIni = dir + "kaldrith.ini";
    const UINT use = GetPrivateProfileInt("Configuration", "UseIniInProgramDir", 0,
                                          programIni.c_str());
    if (use & 1)
        CopyBounded(SettingsFilePath, programIni, MAX_PATH);
    if (use & 2)
        CopyBounded(FtpSettingsFilePath, dir + "kcx_ftp.ini", MAX_PATH);
}

void ParseCommandLineText(const char* text)
{
    int nextBareSide = kLeftSide;
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            break;
        if (*p == '/' || *p == '-') {
            // One-letter switches (/N /O /S /T and unknown ones) change nothing here.
            ++p;
            if (*p == '\0')
                break;
        }
        if (p[1] == '=') {
            const char key = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
            std::string value;
            p = ScanValue(p + 2, value);
            const bool drivePath = value.size() >= 2 && value[1] == ':';
            long number = 0;
            switch (key) {
            case 'L':
            case 'R':
                if (drivePath) {
                    const int side = key == 'L' ? kLeftSide : kRightSide;
                    TakePath(PanelStartPath[side], sizeof(PanelStartPath[side]), value);
                    nextBareSide = key == 'L' ? kRightSide : kLeftSide;
                }
                break;
            case 'I':
                TakePath(SettingsFilePath, MAX_PATH, value);
                break;
            case 'F':
                TakePath(FtpSettingsFilePath, MAX_PATH, value);
                break;
            case 'D':
                if (!value.empty())
                    StartupDelaySeconds = static_cast<std::int16_t>(IsDecimal(value, number) ? number : 0);
                break;
            default:
                break;
            }
            continue;
        }
        if (p[1] == ':' || (p[0] == '"' && p[1] != '\0' && p[2] == ':')) {
            std::string value;
            p = ScanValue(p, value);
            if (!value.empty()) {
                TakePath(PanelStartPath[nextBareSide], sizeof(PanelStartPath[nextBareSide]), value);
                nextBareSide = 1 - nextBareSide;
            }
            continue;
        }
        p = AnsiNext(p);
    }
}

// The parameters are joined with one blank between them, as the run time's command line has
// them; the text is not cut (a cut would change a path into another).
void ParseCommandLine()
{
    if (ParamCount() == 0)
        return;
    std::string text;
    for (int i = 1; i <= ParamCount(); ++i) {
        if (i > 1)
            text += ' ';
        text += ParameterText(ParamStr(i));
    }
    ParseCommandLineText(text.c_str());
}

void FreeStartupBuffers()
{
    // The buffers are fixed arrays here; emptying them is what freeing leaves behind.
    for (int side = 0; side < 2; ++side) {
        PanelStartPath[side][0] = '\0';
        LastLocalPath[side][0] = '\0';
    }
    for (int side = 0; side < 2; ++side)
        FreeSavedSelection(side);
}

// The NT bit of the system's flags; the Windows version as 16-bit Windows reports it, or on NT
// as the 32-bit version function does; Windows 95 reports 3.95 to 16-bit programs.
void InitWindowsVersionFlags()
{
    const DWORD version = GetVersion();
    IsWinNT = (GetWinFlags() & WF_WINNT) != 0 ? 1 : 0;
    IsOS2 = (HIBYTE(HIWORD(version)) >= 10 && !IsWinNT) ? 1 : 0;
    WindowsVersionNumber = static_cast<WORD>(LOBYTE(LOWORD(version)) * 256 + HIBYTE(LOWORD(version)));
    if (IsWinNT) {
        const DWORD v32 = Win32VersionOfLayer();
        WindowsVersionNumber = static_cast<WORD>(LOBYTE(LOWORD(v32)) * 256 + HIBYTE(LOWORD(v32)));
    }
    IsWin95OrLater = WindowsVersionNumber >= 0x35A ? 1 : 0;
    IsWin95Family = (IsWin95OrLater && !IsWinNT) ? 1 : 0;
}

void ReadMouseButtons()
{
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    PrimaryButtonKey = swapped ? VK_RBUTTON : VK_LBUTTON;
    SecondaryButtonKey = swapped ? VK_LBUTTON : VK_RBUTTON;
}

void InitStartupEnvironment(bool insideLibrary)
{
    ReadMouseButtons();
    InitDefaultDriveRoot();
    InitWindowsVersionFlags();
    ChooseFloppyCaptions();
    if (insideLibrary)
        return;
    std::strcpy(SettingsFilePath, "KALDRITH.INI");
    std::strcpy(FtpSettingsFilePath, "kcx_ftp.ini");
    std::strcpy(LastSelectionMask, "*.*");
    FindFilesText[0] = '\0';
    for (int side = 0; side < 2; ++side) {
        PanelStartPath[side][0] = '\0';
        LastLocalPath[side][0] = '\0';
    }
    StartupDelaySeconds = 0;
    LocateSettingsFiles();
    ParseCommandLine();
    SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    GetModuleFileName(0, HelpFilePath, 251);
    ResolveProgramDirPath(SettingsFilePath, HelpFilePath);
    ResolveProgramDirPath(FtpSettingsFilePath, HelpFilePath);
    char* name = const_cast<char*>(NamePart(HelpFilePath));
    CopyBounded(name, "KORVANE.HLP", static_cast<size_t>(HelpFilePath + MAX_PATH - name));
    AddExitProc(&FreeStartupBuffers);
}

namespace {
// The version flags and the start-up values back to what a fresh process has.
const kvhost::GlobalReset kStartupResetRegistered(
    kvhost::ResetStage::Foundation, [] {
        PrimaryButtonKey = VK_LBUTTON;
        SecondaryButtonKey = VK_RBUTTON;
        std::strcpy(DefaultDriveRoot, "c:\\");
        IsWinNT = IsOS2 = IsWin95OrLater = IsWin95Family = 0;
        WindowsVersionNumber = 0;
        FloppyCaption35 = FloppyCaption525 = "";
        std::strcpy(FtpSettingsFilePath, "kcx_ftp.ini");
        HelpFilePath[0] = FindFilesText[0] = '\0';
        std::memset(PanelStartPath, 0, sizeof PanelStartPath);
        std::memset(LastLocalPath, 0, sizeof LastLocalPath);
        std::strcpy(LastSelectionMask, "*.*");
        StartupDelaySeconds = 0;
    });
}  // namespace
