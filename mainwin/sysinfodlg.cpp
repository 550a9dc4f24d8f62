/*
 * Builds the modal system information dialog and fills its three pages once, while it is being
 * constructed, so the figures are a snapshot and do not change while it is open. The data comes
 * from the Windows flags and version calls, the CPUID instruction, text files under /sys and
 * /proc, INI files, the registry and the system's user and host names. Small helpers turn these
 * sources into text, and one fill function per page writes the text into read-only fields. The
 * constructor must create all the fields before the fill functions run, because those write
 * through the field pointers unchecked. A source that yields nothing leads to a fallback text or
 * leaves the field's initial dash.
 */
#include "mainwin/sysinfodlg.h"

#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "foundation/datetime.h"
#include "foundation/fileio_shell.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/netdrives.h"
#include "platform/win16/codepage.h"
#include "platform/win16/module.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"

namespace {

// ---- constants ----

constexpr DWORD kWfCpu286 = 0x0002, kWfCpu386 = 0x0004, kWfCpu486 = 0x0008, kWf80x87 = 0x0400;
constexpr DWORD kWfStandard = 0x0010, kWfEnhanced = 0x0020;
// A binary million, so that powers of two divide evenly: 2^24 colours come out as exactly 16m.
constexpr std::uint64_t kMillion = std::uint64_t(1) << 20;

// ---- helpers ----

std::string ReadText(const std::string& path)
{
    // Reads to the end of the stream without asking for a size, which files under /proc report as
    // 0. A file that cannot be opened gives an empty string, and the callers treat that as no
    // information.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strips blanks and line ends at the end only; leading ones stay.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string Thousands(std::uint64_t value)
{
    char out[40] = "";
    FormatThousands64(static_cast<std::int64_t>(value), out);
    return out;
}

// Returns the fallback when the key is missing; a value longer than the buffer is cut to fit.
std::string Profile(const char* file, const char* section, const char* key, const char* fallback)
{
    char buffer[260] = "";
    GetPrivateProfileString(section, key, fallback, buffer, sizeof buffer, file);
    return buffer;
}

std::string OemProfile(const char* file, const char* section, const char* key)
{
    const std::string raw = Profile(file, section, key, "");
    // Leaves room for three bytes per source byte plus the terminating zero, since a converted
    // character may take more bytes than the OEM one.
    std::vector<char> ansi(raw.size() * 3 + 1, 0);
    OemToAnsi(raw.c_str(), ansi.data());
    return ansi.data();
}

// Collects one number per matching entry of the folder by reading the named file inside it. A
// folder that cannot be opened gives an empty list, and an entry whose file is missing or blank is
// left out.
std::vector<std::uint32_t> AddressesIn(const std::string& folder, const std::string& prefix,
                                       const std::string& file)
{
    std::vector<std::uint32_t> out;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return out;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            names.push_back(e->d_name);
    closedir(dir);
    // readdir returns names in no fixed order; sorting makes the result, and any later cut of it,
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string text = Trimmed(ReadText(folder + "/" + n + "/" + file));
        // Base 0 lets the text choose its notation: "0x3F8" and "1016" give the same address.
        // Parsing stops at the first character that is no digit, so of several numbers in the file
        // the first counts.
        if (!text.empty())
            out.push_back(static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 0)));
    }
    return out;
}

void Set(TEdit* field, const std::string& text)
{
    field->SetText(text);
}

}  // namespace

// ---- processor detection ----

bool HasCpuidFlag()
{
#if defined(__x86_64__)
    return true;  // every x86-64 processor has CPUID
#elif defined(__i386__)
    // The highest supported leaf comes back as 0 when the processor has no CPUID instruction.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

// Leaf 0 holds the vendor text and leaf 1 the family and model. Both are asked for only when CPUID
// exists, so callers must look at hasCpuid before they use the registers.
TCpuidAnswers RunCpuidTrapped()
{
    TCpuidAnswers a;
    a.hasCpuid = HasCpuidFlag();
#if defined(__x86_64__) || defined(__i386__)
    if (a.hasCpuid) {
        unsigned eax, ebx, ecx, edx;
        __cpuid(0, eax, ebx, ecx, edx);
        // The braces fill the fields by position with edx before ecx, unlike the order of
        // __cpuid's arguments; a swap would scramble the vendor text.
        a.leaf0 = {eax, ebx, edx, ecx};
        __cpuid(1, eax, ebx, ecx, edx);
        a.leaf1 = {eax, ebx, edx, ecx};
    }
#endif
    return a;
}

// The twelve letters are spread over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel". The
// length is given explicitly, so the result has twelve characters even if some are zero.
std::string CpuidVendorText(const TCpuidRegs& leaf0)
{
    char vendor[13] = "";
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    return std::string(vendor, 12);
}

// Builds the name from the vendor and the leaf 1 signature. A signature of 0x0435 has family 4 and
// model 3, so with "GenuineIntel" it gives "Intel 486DX2". Families 5 and 6 get a name without the
// vendor prefix, and any other family gives the prefix with "(unknown)".
std::string IdentifyCpuidVendor(const TCpuidAnswers& a)
{
    const std::string vendor = CpuidVendorText(a.leaf0);
    const unsigned model = (a.leaf1.eax >> 4) & 15, family = (a.leaf1.eax >> 8) & 15;
    std::string prefix;
    if (vendor == "UMCUMCUMCUMC")
        prefix = "UMC ";
    else if (vendor == "CyrixInstead")
        prefix = "Cyrix ";
    else if (vendor == "AuthenticAMD")
        prefix = "AMD ";
    else if (vendor == "GenuineIntel")
        prefix = "Intel ";
    if (family == 4) {
        static const char* suffixes[] = {"", "DX", "SX", "DX2", "SX2", "DX4"};
        // Models 1 to 5 index the table; above or below it only AMD gets a suffix, so an AMD model
        // 8 becomes "AMD 486DX4" and an Intel model 8 plain "Intel 486".
        const char* suffix = model >= 1 && model <= 5 ? suffixes[model] : (prefix == "AMD " ? "DX4" : "");
        return prefix + "486" + suffix;
    }
    if (family == 5) {
        static const char* models[] = {"", " 60/66", " 75-133", " Overdrive"};
        return std::string("Pentium") + (model >= 1 && model <= 3 ? models[model] : "");
    }
    if (family == 6)
        return "Pentium Pro (P6)";
    return prefix + "(unknown)";
}

bool IsCyrixByFlags(const TCpuidAnswers& a)
{
    // The division-flags test misfires on today's processors (their division leaves the flags
    // alone too); the vendor text tells a Cyrix for certain.
    return CpuidVendorText(a.leaf0) == "CyrixInstead";
}

std::string DetectCyrixModel()
{
    // The model register DIR0 sits behind I/O ports 22h/23h, which a program here cannot touch.
    return "Cx486?";
}

// The Cyrix test comes after the general naming and overrides it. Without CPUID the answer is
// "80486", which fits the caller: it asks only once the Windows flags have reported a 486.
std::string DetectProcessor(const TCpuidAnswers& a)
{
    if (!a.hasCpuid)
        return "80486";
    std::string name = IdentifyCpuidVendor(a);
    if (IsCyrixByFlags(a))
        name = DetectCyrixModel();
    return name.empty() ? "80486" : name;
}

// ---- the pieces of the pages ----

std::string ResolutionText(int width, int height, int bitsPerPixel)
{
    // Shifting a 64-bit value by 64 or more is undefined, so large depths get the highest number
    // instead. A depth of 16 on an 800x600 screen gives "800x600x65536", and a depth of 24 gives
    // "800x600x16m".
    std::uint64_t colours = bitsPerPixel >= 63 ? ~std::uint64_t(0) : std::uint64_t(1) << bitsPerPixel;
    char out[64];
    if (colours >= kMillion)
        std::snprintf(out, sizeof out, "%ix%ix%llum", width, height,
                      static_cast<unsigned long long>(colours / kMillion));
    else
        std::snprintf(out, sizeof out, "%ix%ix%llu", width, height, static_cast<unsigned long long>(colours));
    return out;
}

// Zero means no port and repeats count once: 0x3F8, 0x2F8, 0, 0x3F8 gives 2.
int CountDistinctPorts(const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::uint32_t> seen;
    for (std::uint32_t a : addresses)
        if (a != 0 && std::find(seen.begin(), seen.end(), a) == seen.end())
            seen.push_back(a);
    return static_cast<int>(seen.size());
}

// Splits milliseconds into hours, minutes and seconds: 3725000 gives 1, 2 and 5. The hours are not
// reduced to days. The language text must take two int values and then a long, matching the casts
// below.
std::string WinTimeText(std::uint32_t ticks)
{
    // The tick count is unsigned: past 2^31 it keeps counting forward.
    const std::uint64_t s = ticks / 1000u;
    char format[64];
    std::snprintf(format, sizeof format, "%s", LangStr(1052));
    char out[96];
    std::snprintf(out, sizeof out, format, static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60),
                  static_cast<long>(s % 60));
    return out;
}

std::uint64_t MeminfoKilobytes(const std::string& meminfo, const std::string& key)
{
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
    return 0;
}

std::vector<std::uint32_t> SerialPortAddresses(const std::string& root)
{
    std::vector<std::uint32_t> a = AddressesIn(root + "/sys/class/tty", "ttyS", "port");
    if (a.size() > 4)
        a.resize(4);  // the BIOS data area has four COM words
    return a;
}

// root is put in front of the absolute path, so an empty one reads the running system.
std::vector<std::uint32_t> ParallelPortAddresses(const std::string& root)
{
    std::vector<std::uint32_t> a = AddressesIn(root + "/proc/sys/dev/parport", "parport", "base-addr");
    if (a.size() > 3)
        a.resize(3);  // and three LPT words
    return a;
}

// ---- the pages ----

void FillHardwarePage(TINFODLG& d)
{
    // The processor bits are tested from the oldest up, and only the 486 bit leads on to CPUID.
    // With none of the three set the text is "8086".
    const DWORD flags = GetWinFlags();
    if (flags & kWfCpu286)
        Set(d.info_cpu, "80286");
    else if (flags & kWfCpu386)
        Set(d.info_cpu, "80386");
    else if (flags & kWfCpu486)
        Set(d.info_cpu, DetectProcessor(RunCpuidTrapped()));
    else
        Set(d.info_cpu, "8086");
    Set(d.info_bios, Trimmed(ReadText("/sys/class/dmi/id/bios_date")).substr(0, 11));
    Set(d.info_copro, LangStr((flags & kWf80x87) ? 668 : 669));
    // WIN.INI names the printer when it is set; else the desktop's default printer.
    std::string device = Profile("win.ini", "windows", "device", "");
    // The entry is a comma-separated list that begins with the printer's name; without a comma
    // find returns npos and the whole text is kept.
    device = device.substr(0, device.find(','));
    if (device.empty())
        device = QPrinterInfo::defaultPrinterName().toStdString();
    Set(d.info_printer, device);
    Set(d.info_display, Profile(LangStr(1024), "boot.description", "display.drv", LangStr(669)));
    // Without a primary screen the field keeps its dash.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Set(d.info_resolution, ResolutionText(screen->geometry().width(), screen->geometry().height(),
                                              screen->depth()));
    Set(d.info_com, std::to_string(CountDistinctPorts(SerialPortAddresses())));
    Set(d.info_lpt, std::to_string(CountDistinctPorts(ParallelPortAddresses())));
    const std::uint64_t total = MeminfoKilobytes(ReadText("/proc/meminfo"), "MemTotal");
    std::string memory = "640 " + std::string(LangStr(1451));
    // The mask covers the 286, 386 and 486 bits, the processors that can have extended memory. The
    // test on total also keeps the unsigned subtraction from wrapping: 8192 KB gives 640 plus
    // 7552, while 640 or less shows the base part alone.
    if ((flags & 0x000E) != 0 && total > 640)
        memory += " + " + Thousands(total - 640) + " " + LangStr(1451) + " ext.";
    Set(d.info_memory, memory);
}

void FillSoftwarePage(TINFODLG& d)
{
    const DWORD flags = GetWinFlags();
    Set(d.info_winmode, LangStr((flags & kWfStandard) ? 1040 : (flags & kWfEnhanced) ? 1041 : 1042));
    const std::string meminfo = ReadText("/proc/meminfo");
    const std::uint64_t swap = MeminfoKilobytes(meminfo, "SwapTotal");
    char text[128];
    // SwapTotal is 0 when no swap is set up, and also when /proc/meminfo cannot be read; both show
    // the "none" branch's text.
    if (swap > 0) {
        std::snprintf(text, sizeof text, LangStr(1049), 'C');
        Set(d.info_swapfile, Thousands(swap) + text);
    } else {
        Set(d.info_swapfile, LangStr(669));
    }
    // GetVersion packs the DOS version into the high word with the major number on top, and the
    // Windows version into the low word with the major number lowest. So 0x06160A03 reads as DOS
    // 6.22 and Windows 3.10.
    const DWORD version = GetVersion();
    std::snprintf(text, sizeof text, "%i.%02i", static_cast<int>(version >> 24), static_cast<int>((version >> 16) & 0xFF));
    Set(d.info_dosversion, text);
    const DWORD win32 = FsWin32Version();
    // A Win32 version of 0 means there is none to report, and the Windows number from GetVersion
    // is used.
    const DWORD winVersion = win32 != 0 ? win32 : version;
    std::snprintf(text, sizeof text, "%i.%02i", static_cast<int>(winVersion & 0xFF),
                  static_cast<int>((winVersion >> 8) & 0xFF));
    Set(d.info_winversion, text);
    Set(d.info_freemem, Thousands(MeminfoKilobytes(meminfo, "MemAvailable")) + " " + LangStr(1451));
    std::snprintf(text, sizeof text, LangStr(1051), 100, 100, 100L);
    Set(d.info_freeres, text);
    Set(d.info_wintime, WinTimeText(GetTickCount()));
    if (const char* temp = GetEnvironmentVar("temp"); temp != nullptr && *temp) {
        // AnsiLower changes the text in place, so it works on a copy and leaves the environment's
        // own string alone.
        std::string lower = temp;
        AnsiLower(lower.data());
        Set(d.info_tempdir, lower);
    }
}

namespace {

// A HKEY_LOCAL_MACHINE value named by a text "subkey/value"; false when it cannot be read.
bool ReadNetRegValue(TEdit* field, WORD textNumber)
{
    const std::string spec = LangStr(textNumber);
    // The first slash separates the two parts, so the subkey itself must use backslashes. A text
    // without a slash counts as not readable.
    const size_t slash = spec.find('/');
    if (slash == std::string::npos)
        return false;
    char value[260] = "";
    DWORD size = sizeof value;
    if (FsRegQueryValue(0x80000002u, spec.substr(0, slash).c_str(), spec.substr(slash + 1).c_str(), value,
                        size) != 0)
        return false;
    // A value that reads as empty still counts as found, so the callers do not go on to their next
    // source.
    field->SetText(value);
    return true;
}

// SYSTEM.INI [network]'s value of the key named by the text, OEM to ANSI, only when set.
bool ReadNetIniValue(TEdit* field, WORD textNumber)
{
    const std::string value = OemProfile(LangStr(1024), "network", LangStr(textNumber));
    if (value.empty())
        return false;
    field->SetText(value);
    return true;
}

}  // namespace

// For the user and computer names the sources are tried in order of preference: registry, then
// SYSTEM.INI, then the system call. The && stops at the first one that succeeds and has already
// written the field. Workgroup and comment have no third source and keep the dash when both fail.
void FillNetworkPage(TINFODLG& d)
{
    const std::string primary = OemProfile(LangStr(1024), "boot.description", LangStr(1026));
    if (!ReadNetRegValue(d.id_NetType, 1021))
        Set(d.id_NetType, primary.empty() ? LangStr(669) : primary);
    char user[64] = "", group[64] = "";
    GetNetLogonNames(user, group, sizeof user);
    const std::string second = OemProfile(LangStr(1024), "boot.description", LangStr(1027));
    Set(d.id_NetType2, second.empty() ? LangStr(669) : second);
    // The login and the host name stand in when neither the registry nor SYSTEM.INI names them.
    if (!ReadNetRegValue(d.id_Netusername, 1017) && !ReadNetIniValue(d.id_Netusername, 1029)) {
        if (const passwd* pw = getpwuid(getuid()))
            Set(d.id_Netusername, pw->pw_name);
    }
    if (!ReadNetRegValue(d.id_NetWorkgroup, 1018))
        ReadNetIniValue(d.id_NetWorkgroup, 1030);
    if (!ReadNetRegValue(d.id_NetComputername, 1019) && !ReadNetIniValue(d.id_NetComputername, 1031)) {
        utsname names{};
        if (uname(&names) == 0)
            Set(d.id_NetComputername, names.nodename);
    }
    if (!ReadNetRegValue(d.id_NetRemark, 1020))
        ReadNetIniValue(d.id_NetRemark, 1032);
    // The NetWare client library: absent here unless one is installed beside the program.
    const UINT oldMode = SetErrorMode(0x8001);
    const HINSTANCE netware = LoadLibrary("nwnetapi.dll");
    SetErrorMode(oldMode);
    // By the Win16 convention a result below 32 is an error code and not a module, so it must not
    // be freed.
    if (netware >= 32)
        FreeLibrary(netware);  // its five entry points are not offered by any library here
}

// ---- the dialog ----

TEdit* TINFODLG::AddField(TPage* page, int& top, const char* caption, const char* name)
{
    auto* label = new TLabel(this);
    label->SetParent(page);
    label->SetBounds(8, top + 2, 130, 16);
    label->SetCaption(caption);
    auto* field = new TEdit(this);
    field->Name = name;
    field->SetParent(page);
    field->SetBounds(140, top, 150, 20);
    field->SetReadOnly(true);
    field->SetText("-");
    top += 24;
    return field;
}

TINFODLG::TINFODLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("System Information");
    SetClientWidth(313);
    SetClientHeight(326);
    HelpContext = 230;
    Position = TPosition::poScreenCenter;
    // Lets the form see keys before the focused field does; without it FormKeyDown would miss the
    // page keys.
    KeyPreview = true;
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    TabbedNotebook1 = new TTabbedNotebook(this);
    TabbedNotebook1->Name = "TabbedNotebook1";
    TabbedNotebook1->SetParent(this);
    TabbedNotebook1->SetBounds(4, 4, 305, 284);
    TPage* hardware = TabbedNotebook1->AddTabPage("Hardware");
    TPage* software = TabbedNotebook1->AddTabPage("Software");
    TPage* network = TabbedNotebook1->AddTabPage("Network");
    int top = 8;
    info_cpu = AddField(hardware, top, "CPU type:", "info_cpu");
    info_bios = AddField(hardware, top, "BIOS version:", "info_bios");
    info_copro = AddField(hardware, top, "Math coprocessor:", "info_copro");
    info_display = AddField(hardware, top, "Display driver:", "info_display");
    info_resolution = AddField(hardware, top, "Display resolution:", "info_resolution");
    info_printer = AddField(hardware, top, "Current printer:", "info_printer");
    info_com = AddField(hardware, top, "COM ports:", "info_com");
    info_lpt = AddField(hardware, top, "LPT ports:", "info_lpt");
    info_memory = AddField(hardware, top, "Installed RAM:", "info_memory");
    // Each page starts again from the top; carrying the old value on would push its rows below the
    // visible area.
    top = 8;
    info_dosversion = AddField(software, top, "DOS version:", "info_dosversion");
    info_winversion = AddField(software, top, "Windows version:", "info_winversion");
    info_winmode = AddField(software, top, "Windows mode:", "info_winmode");
    info_swapfile = AddField(software, top, "Swap file:", "info_swapfile");
    info_freemem = AddField(software, top, "Free memory:", "info_freemem");
    info_freeres = AddField(software, top, "Free resources:", "info_freeres");
    info_wintime = AddField(software, top, "Time since Win start:", "info_wintime");
    info_tempdir = AddField(software, top, "Temporary dir:", "info_tempdir");
    top = 8;
    id_NetType = AddField(network, top, "Primary network:", "id_NetType");
    id_NetType2 = AddField(network, top, "Secondary Net:", "id_NetType2");
    id_Netusername = AddField(network, top, "User name:", "id_Netusername");
    id_NetComputername = AddField(network, top, "Computer name:", "id_NetComputername");
    id_NetWorkgroup = AddField(network, top, "Workgroup:", "id_NetWorkgroup");
    id_NetRemark = AddField(network, top, "Comment:", "id_NetRemark");
    id_NetConNr = AddField(network, top, "Connection number:", "id_NetConNr");
    id_NetNr = AddField(network, top, "Network number:", "id_NetNr");
    id_NetStationAdr = AddField(network, top, "Station address:", "id_NetStationAdr");
    TabbedNotebook1->OnPageChanged = [this](TObject* s) { TabbedNotebook1Change(s); };
    Ok = MakeCloseButton(this, "Ok", "&OK", {60, 294, 90, 25});
    id_GlobalHelp = new TButton(this);
    id_GlobalHelp->Name = "id_GlobalHelp";
    id_GlobalHelp->SetParent(this);
    id_GlobalHelp->SetBounds(160, 294, 90, 25);
    id_GlobalHelp->Tag = 4003;
    id_GlobalHelp->SetCaption("&Help");
    id_GlobalHelp->OnClick = [this](TObject* s) { id_GlobalHelpClick(s); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5700;
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
    // Called directly, as the last step, when all fields exist.
    FormCreate(this);
}

void TINFODLG::FormCreate(TObject*)
{
    FillHardwarePage(*this);
    FillSoftwarePage(*this);
    FillNetworkPage(*this);
}

// Ctrl+Tab and Ctrl+PageDown go forward, Ctrl+Shift+Tab and Ctrl+PageUp back. Shift matters for
// Tab only.
void TINFODLG::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    constexpr WORD kTab = 0x09, kPageUp = 0x21, kPageDown = 0x22;
    if ((shift & ssCtrl) == 0 || (key != kTab && key != kPageUp && key != kPageDown))
        return;
    const int count = TabbedNotebook1->PageCount();
    const bool back = key == kPageUp || (key == kTab && (shift & ssShift) != 0);
    // Going back adds count - 1 instead of subtracting 1, so the remainder never turns negative:
    // from page 0 of 3, (0 + 2) % 3 gives page 2.
    TabbedNotebook1->SetPageIndex((TabbedNotebook1->PageIndex() + (back ? count - 1 : 1)) % count);
    // A zeroed key is used up, so the focused control does not act on it as well.
    key = 0;
}

void TINFODLG::TabbedNotebook1Change(TObject*)
{
    // One help context per page, in the order the tabs were added; the first equals the
    // constructor's value, which holds until the page changes.
    static const LONG contexts[] = {230, 232, 240};
    const int page = TabbedNotebook1->PageIndex();
    if (page >= 0 && page < 3)
        HelpContext = contexts[page];
}

void TINFODLG::id_GlobalHelpClick(TObject*)
{
    // HelpContext follows the visible page, so the button opens the help for what is on screen.
    Application->HelpContext(HelpContext);
}

void ShowSystemInfo(HWND owner)
{
    // The dialog lives on the stack and has no owner, so that no other component tries to delete
    // it. Its pages are already filled when it is shown.
    TINFODLG dlg(nullptr);
    ShowModalFor(owner, &dlg);
}
