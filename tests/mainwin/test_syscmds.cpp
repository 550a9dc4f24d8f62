// The system commands' pieces: label checks, processor names, the system facts' formats, found
// files, browser command lines, the network helpers through a test driver, the version strings of
// a Linux program against dpkg-query and of hand-made version blocks, and the print list against
// find.
#include <gtest/gtest.h>

#include "toolrun.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/langunit.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "mainwin/dispatch.h"
#include "foundation/netdrives.h"
#include "foundation/openurl.h"
#include "mainwin/packcmds.h"
#include "mainwin/findcmds.h"
#include "mainwin/printcmds.h"
#include "mainwin/progcmds.h"
#include "mainwin/shellcmds.h"
#include "mainwin/syscmds.h"
#include "mainwin/sysinfodlg.h"
#include "mainwin/versiondlg.h"
#include "mainwin/volumedlg.h"
#include "platform/host/hostpath.h"
#include "platform/win16/ver.h"
#include "foundation/fsworld.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/msgbox.h"
#include "foundation/tovinform.h"
#include <QPointer>
#include <QWidget>

#include "foundation/dialog_driver.h"

namespace fs = std::filesystem;

namespace {


// ---- volume label ----

TEST(VolumeLabel, RefusedCharactersAndLeadingBlank)
{
    // The text field is the number of the message a label is refused with, 0 for an accepted one:
    // 135 for a blank in front, 136 for a forbidden character. A blank inside, as in "MY DISK",
    // passes. The broken bar is two bytes in UTF-8, and its literal is split before the B because
    // B would otherwise be read as one more hex digit of the escape.
    struct Row { const char* label; WORD text; };
    const Row rows[] = {
        {"", 0}, {"DATA", 0}, {"MY DISK", 0}, {" DISK", 135}, {"A.B", 136}, {"A*B", 136},
        {"A/B", 136}, {"A\"B", 136}, {"A&B", 136}, {"A(B", 136}, {"A,B", 136}, {"A:B", 136},
        {"A?B", 136}, {"A[B", 136}, {"A^B", 136}, {"A|B", 136}, {"A\xC2\xA6" "B", 136}, {"A-B_1", 0},
        {"A!B", 0}, {"A#B", 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CheckVolumeLabel(r.label), r.text) << r.label;
}

// The dialogs need the application object before they are created, so SetUp makes it first. The
// modal-show hook and the message box hook are process-wide and the tests' lambdas capture locals
// by reference, so TearDown clears both; a hook left behind would write to variables that no
// longer exist.
class LabelWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        world.Build(fstest::kLong);
    }
    void TearDown() override
    {
        SetModalShowHook(nullptr);
        kvwin::SetMessageBoxHook(nullptr);
    }
    fstest::World world;
};

TEST_F(LabelWorld, AWriteIsRefusedWithAccessDeniedAndTheDialogClosesWithOk)
{
    struct Row { const char* label; std::vector<std::string> boxes; bool closed; };
    // "NEW LABEL" passes the character check, so the write is tried, one denial is shown and the
    // dialog still counts as closed with OK. The two refused labels show their own message once
    // and leave the dialog open, so no write is reached.
    const Row rows[] = {
        {"NEW LABEL", {"Access denied on file\nNEW LABEL!"}, true},
        {" LEAD", {LangStr(135)}, false},
        {"A.B", {LangStr(136)}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        std::vector<std::string> boxes;
        // Set again for each row because it captures that row's box list. Answering IDOK at once
        // keeps a message box from waiting for a user.
        kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        int maxLength = 0;
        // Registered before the dialog is opened, since the call that opens it is modal and
        // returns after this has run. The length limit is copied out here because the edit field
        // is reachable only while the dialog is up; a maxLength still 0 afterwards means the
        // dialog was never shown.
        dialogtest::WhenShown<TVOLLABELDLG>([&](TVOLLABELDLG& dlg) {
            maxLength = dlg.idLabelName->MaxLength();
            dlg.idLabelName->SetText(r.label);
            dlg.OkClick(&dlg);
            if (dlg.ModalResult == 0)
                dlg.ModalResult = mrCancel;  // a refused label leaves the dialog open
        });
        EXPECT_EQ(ShowVolumeLabelDialog(0, "C:\\"), r.closed);
        EXPECT_EQ(boxes, r.boxes);
        EXPECT_EQ(maxLength, 11);
    }
}

// A key pressed and let go on a control (a key left down would stay down for later tests).
void PressAndRelease(TWinControl* control, int key)
{
    // The key press may close the dialog and destroy the control, so the widget is held in a
    // QPointer, which turns null on deletion. The release is sent only to a widget that is still
    // there.
    QPointer<QWidget> widget(control->Widget());
    dialogtest::PressKey(control, key);
    if (!widget.isNull()) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
}

// The hand-built dialogs answer Enter with their default button and Esc with their cancel one;
// a dialog that only shows something has one button for both.
TEST_F(LabelWorld, HandBuiltDialogsAnswerEnterAndEsc)
{
    // The result is the ModalResult read right after the key. Version information has the cancel
    // result for both keys and system information the OK result for both, so Esc on the latter
    // counts as OK. For the volume label the key goes to the edit field, which shows that Esc
    // reaches the cancel button without the focus being on it.
    struct Row {
        const char* name;
        int key;
        int result;
    };
    const Row rows[] = {
        {"volume label", Qt::Key_Escape, mrCancel},
        {"version information", Qt::Key_Escape, mrCancel},
        {"version information", Qt::Key_Return, mrCancel},
        {"system information", Qt::Key_Escape, mrOk},
        {"system information", Qt::Key_Return, mrOk},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + (r.key == Qt::Key_Escape ? " Esc" : " Enter"));
        // No row expects -1, so a dialog that never appeared fails the comparison below instead of
        // passing by chance.
        int result = -1;
        const std::string name = r.name;
        if (name == "volume label") {
            dialogtest::WhenShown<TVOLLABELDLG>([&](TVOLLABELDLG& d) {
                PressAndRelease(d.idLabelName, r.key);
                result = d.ModalResult;
            });
            EXPECT_FALSE(ShowVolumeLabelDialog(0, "C:\\"));
        } else if (name == "version information") {
            dialogtest::WhenShown<TVERSIONINFODLG>([&](TVERSIONINFODLG& d) {
                PressAndRelease(d.Ok, r.key);
                result = d.ModalResult;
            });
            ShowVersionInfo(0, "C:\\none.exe");
        } else {
            dialogtest::WhenShown<TINFODLG>([&](TINFODLG& d) {
                PressAndRelease(d.Ok, r.key);
                result = d.ModalResult;
            });
            ShowSystemInfo(0);
        }
        EXPECT_EQ(result, r.result);
    }
}

// ---- processor ----

TCpuidRegs Vendor(const char* text, std::uint32_t eax = 0)
{
    // CPUID leaf 0 returns the vendor in the order ebx, edx, ecx, not ecx before edx:
    // "GenuineIntel" becomes "Genu", "ineI" and "ntel". The text must hold at least 12 characters,
    // as exactly 12 are copied.
    TCpuidRegs r;
    std::memcpy(&r.ebx, text, 4);
    std::memcpy(&r.edx, text + 4, 4);
    std::memcpy(&r.ecx, text + 8, 4);
    r.eax = eax;
    return r;
}

TEST(Processor, NamesFromInjectedRegisters)
{
    // Without CPUID the vendor and model are ignored and the answer is a plain 80486. A known
    // vendor with an unknown family keeps its name in front of "(unknown)", while an unknown
    // vendor loses it.
    struct Row { bool cpuid; const char* vendor; unsigned family, model; const char* name; };
    const Row rows[] = {
        {false, "GenuineIntel", 4, 1, "80486"},
        {true, "GenuineIntel", 4, 1, "Intel 486DX"},
        {true, "GenuineIntel", 4, 2, "Intel 486SX"},
        {true, "AuthenticAMD", 4, 9, "AMD 486DX4"},
        {true, "UMCUMCUMCUMC", 4, 7, "UMC 486"},
        {true, "GenuineIntel", 5, 2, "Pentium 75-133"},
        {true, "AuthenticAMD", 5, 1, "Pentium 60/66"},
        {true, "GenuineIntel", 6, 15, "Pentium Pro (P6)"},
        {true, "AuthenticAMD", 15, 1, "AMD (unknown)"},
        {true, "SomeoneElse!", 15, 1, "(unknown)"},
        {true, "CyrixInstead", 4, 1, "Cx486?"},
    };
    for (const Row& r : rows) {
        TCpuidAnswers a;
        a.hasCpuid = r.cpuid;
        a.leaf0 = Vendor(r.vendor);
        // Leaf 1 holds the family in bits 8 to 11 and the model in bits 4 to 7, so family 5, model
        // 2 gives 0x520. Both must stay below 16 to fit their fields.
        a.leaf1.eax = (r.family << 8) | (r.model << 4);
        EXPECT_EQ(DetectProcessor(a), r.name) << r.vendor << " " << r.family << "/" << r.model;
    }
}

TEST(Processor, RealVendorMatchesProcCpuinfo)
{
    // Some processors and kernels list no vendor_id, and then there is nothing to compare with.
    // Where it exists, the vendor must match exactly, but the processor name is checked only for
    // not being empty, because it depends on the machine.
    const std::string vendor = kvtest::ToolLine("grep -m1 '^vendor_id' /proc/cpuinfo | sed 's/.*: //'");
    if (vendor.empty())
        GTEST_SKIP() << "no vendor_id in /proc/cpuinfo";
    const TCpuidAnswers a = RunCpuidTrapped();
    ASSERT_TRUE(a.hasCpuid);
    EXPECT_EQ(CpuidVendorText(a.leaf0), vendor);
    EXPECT_FALSE(DetectProcessor(a).empty());
}

// ---- facts ----

TEST(SystemFacts, ResolutionPortsTimeAndMemory)
{
    // The last number is the count of colours, 2 to the power of the bit depth, with "m" for units
    // of 2^20: 24 bits are 16777216 colours, shown as 16m, and 32 bits are 4096m.
    EXPECT_EQ(ResolutionText(1024, 768, 24), "1024x768x16m");
    EXPECT_EQ(ResolutionText(1920, 1080, 32), "1920x1080x4096m");
    EXPECT_EQ(ResolutionText(640, 480, 8), "640x480x256");
    EXPECT_EQ(ResolutionText(640, 480, 16), "640x480x65536");

    // Address 0 stands for no port and is left out, so the four entries give two ports.
    EXPECT_EQ(CountDistinctPorts({0x3F8, 0x2F8, 0x3F8, 0}), 2) << "a repeated address counts once";
    EXPECT_EQ(CountDistinctPorts({0, 0, 0, 0}), 0);

    // The argument is in milliseconds: 3723 seconds are 3600 + 2 * 60 + 3. The value 0x80000000 is
    // 2147483 whole seconds, or 596 hours and 1883 seconds; read as a signed number it would be
    // negative.
    EXPECT_EQ(WinTimeText(3723000u), "1h 02m 03s");
    EXPECT_EQ(WinTimeText(0x80000000u), "596h 31m 23s") << "past 2^31 the time still counts forward";
    EXPECT_EQ(WinTimeText(0xFFFFFFFFu), "1193h 02m 47s");

    // 67108864 kB are 2^36 bytes, too many for 32 bits, so the amount has to stay in kilobytes.
    // "Mem" is the beginning of two of the names but equals neither, and a name that is not found
    // gives 0.
    const std::string meminfo = "MemTotal:       67108864 kB\nSwapTotal:      8388608 kB\nMemAvailable: 5 kB\n";
    EXPECT_EQ(MeminfoKilobytes(meminfo, "MemTotal"), 67108864u) << "64 GiB does not wrap";
    EXPECT_EQ(MeminfoKilobytes(meminfo, "SwapTotal"), 8388608u);
    EXPECT_EQ(MeminfoKilobytes(meminfo, "Mem"), 0u);
}

TEST(SystemFacts, PortsFromSysAndProc)
{
    // The process number in the name keeps test runs at the same time out of each other's folder.
    // Both address readers take a root to look below, so this small tree replaces the machine's
    // own /sys and /proc.
    const fs::path root = fs::temp_directory_path() / ("kvports" + std::to_string(getpid()));
    // ttyS2 repeats the address of ttyS0 and ttyS3 has address 0, so four port files amount to two
    // ports.
    for (const auto& [name, port] : std::vector<std::pair<std::string, std::string>>{
             {"ttyS0", "0x3F8"}, {"ttyS1", "0x2F8"}, {"ttyS2", "0x3F8"}, {"ttyS3", "0x0"}}) {
        fs::create_directories(root / "sys/class/tty" / name);
        std::ofstream(root / "sys/class/tty" / name / "port") << port << "\n";
    }
    fs::create_directories(root / "proc/sys/dev/parport/parport0");
    // One parallel port lists two decimal addresses on its line, 888 (0x378) and 1912 (0x778). The
    // expected count of 1 means the second address does not count as another port.
    std::ofstream(root / "proc/sys/dev/parport/parport0/base-addr") << "888\t1912\n";
    EXPECT_EQ(CountDistinctPorts(SerialPortAddresses(root.string())), 2);
    EXPECT_EQ(CountDistinctPorts(ParallelPortAddresses(root.string())), 1);
    fs::remove_all(root);
}

// ---- found files and addresses ----

TEST(FoundFile, ArchivePathsAndPlainPaths)
{
    // A slash ends the archive's path and starts the path inside it. The folder keeps that slash,
    // while the name carries the inner folder with backslashes, as an archive panel's rows do:
    // "c:\a\b.zip/sub/x.txt" has the name "sub\x.txt". A drive's root keeps its backslash, and a
    // closing backslash is dropped before the last part is taken as the name.
    struct Row { const char* text; bool inArchive; const char* folder; const char* archive; const char* inner; const char* name; };
    const Row rows[] = {
        {"c:\\a\\b.zip/sub/x.txt", true, "c:\\a\\b.zip/sub", "c:\\a\\b.zip", "sub", "sub\\x.txt"},
        {"c:\\a\\b.zip/x.txt", true, "c:\\a\\b.zip", "c:\\a\\b.zip", "", "x.txt"},
        {"c:\\a\\x.txt", false, "c:\\a", "", "", "x.txt"},
        {"c:\\x.txt", false, "c:\\", "", "", "x.txt"},
        {"c:\\a\\dir\\", false, "c:\\a", "", "", "dir"},
        {"\\\\\\srv/x", false, "", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const TFoundFile f = SplitFoundFile(r.text);
        EXPECT_EQ(f.inArchive, r.inArchive);
        // For a text that begins with three backslashes only the archive answer is checked: its
        // slash must not make it an archive path. The empty fields of that row are not
        // expectations.
        if (std::string(r.text).rfind("\\\\\\", 0) == 0)
            continue;
        EXPECT_EQ(f.folder, r.folder);
        EXPECT_EQ(f.archive, r.archive);
        EXPECT_EQ(f.innerFolder, r.inner);
        EXPECT_EQ(f.name, r.name);
    }
}

TEST(OpenUrl, TheAddressStaysOneArgument)
{
    // The address replaces %1 together with any quotes around it, or is added after a blank when
    // there is no %1. It gets quotes of its own only when it needs them: in the last row the blank
    // forces them and the quote inside is escaped, so "--evil" cannot become a second argument.
    struct Row { const char* registered; const char* url; const char* line; };
    const Row rows[] = {
        {"\"C:\\Prog\\browser.exe\" \"%1\"", "http://a.b/", "\"C:\\Prog\\browser.exe\" http://a.b/"},
        {"browser.exe %1", "http://a.b/", "browser.exe http://a.b/"},
        {"browser.exe", "http://a.b/", "browser.exe http://a.b/"},
        {"browser.exe %1", "http://a.b/x y\" --evil", "browser.exe \"http://a.b/x y\\\" --evil\""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BrowserCommandLine(r.registered, r.url), r.line) << r.url;
}

// ---- network helpers through a test driver ----

struct DriverLog {
    // The fake entries are plain function pointers and can capture nothing, so what they record
    // and what they answer lives in one global object that SetUp replaces before each test. An
    // answer of 0 is success and 1 a cancelled dialog. Each log line starts with the ordinal of
    // the entry called, so a single comparison checks both which entries ran and in what order.
    std::vector<std::string> calls;
    WORD caps = 0;
    bool hasDriver = false;
    WORD answer = 0;
};
DriverLog g_log;

WORD TestCaps(WORD index)
{
    if (index == 0xFFFF)
        return g_log.hasDriver ? 0x1234 : 0;
    return index == 8 ? g_log.caps : 0;
}
WORD UserDialog525(HWND, WORD type) { g_log.calls.push_back("525/" + std::to_string(type)); return g_log.answer; }
WORD UserDialog526(HWND, WORD type) { g_log.calls.push_back("526/" + std::to_string(type)); return g_log.answer; }
WORD UserDialog527(HWND, WORD type) { g_log.calls.push_back("527/" + std::to_string(type)); return g_log.answer; }
WORD DriverShare(HWND, WORD, LPSTR path) { g_log.calls.push_back(std::string("141 ") + path); return g_log.answer; }
WORD DriverStop(HWND, WORD, LPSTR path) { g_log.calls.push_back(std::string("142 ") + path); return g_log.answer; }
WORD DriverDrive(WORD drive) { g_log.calls.push_back("143/" + std::to_string(drive)); return 0; }
WORD DriverShareName(LPCSTR path, LPSTR out, WORD)
{
    // The search for DATA is case-sensitive, so a directory passed as "data" is reported as shared
    // only if the caller has put the path in capitals. Any other path gets an empty share name,
    // with success returned all the same.
    g_log.calls.push_back(std::string("145 ") + path);
    std::strcpy(out, std::string(path).find("DATA") != std::string::npos ? "DATA" : "");
    return 0;
}
void* TestUserEntry(WORD ordinal)
{
    // The result is an untyped pointer that the caller casts back, so each fake must have exactly
    // the signature the caller uses for that ordinal. An ordinal not listed gives null, which
    // means the entry does not exist.
    switch (ordinal) {
    case 525: return reinterpret_cast<void*>(&UserDialog525);
    case 526: return reinterpret_cast<void*>(&UserDialog526);
    case 527: return reinterpret_cast<void*>(&UserDialog527);
    default: return nullptr;
    }
}
void* TestDriverEntry(WORD ordinal)
{
    switch (ordinal) {
    case 141: return reinterpret_cast<void*>(&DriverShare);
    case 142: return reinterpret_cast<void*>(&DriverStop);
    case 143: return reinterpret_cast<void*>(&DriverDrive);
    case 145: return reinterpret_cast<void*>(&DriverShareName);
    default: return nullptr;
    }
}

class NetWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kDos);  // Windows 3.1: the 32-bit dialogs are not bound
        g_log = DriverLog{};
        NetProviders().GetCaps = &TestCaps;
        NetProviders().UserEntry = &TestUserEntry;
        NetProviders().DriverEntry = &TestDriverEntry;
    }
    // The providers and NetDialogCaps are global, and a later test would otherwise go on calling
    // these fakes.
    void TearDown() override { ResetNetProviders(); NetDialogCaps = 0; }
    fstest::World world;
};

TEST_F(NetWorld, WithoutADriverNothingIsSharedAndUsersDialogStillShows)
{
    NetDialogCaps = 0x240;
    EXPECT_FALSE(IsSharedDirectory("D:\\", "DATA"));
    // The path loses its closing backslash even though the dialog fails, so callers must expect
    // the buffer to change in either case.
    char path[MAX_PATH] = "D:\\WORK\\";
    EXPECT_FALSE(ShareDirectoryDialog(0, true, path));
    EXPECT_STREQ(path, "D:\\WORK");
    EXPECT_TRUE(NetConnectDialog(0, 'd'));
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"527/1"})) << "no preselection without a driver";
}

TEST_F(NetWorld, DriverRoutesShareTestsAndDialogs)
{
    g_log.hasDriver = true;
    NetDialogCaps = 0x200;
    EXPECT_TRUE(IsSharedDirectory("d:\\", "data"));
    EXPECT_FALSE(IsSharedDirectory("D:\\WORK", "OTHER"));
    EXPECT_FALSE(IsSharedDirectory("D:\\", ".."));
    EXPECT_TRUE(NetConnectDialog(0, 'e'));
    EXPECT_TRUE(NetDisconnectDialog(0, 'E'));
    char root[MAX_PATH] = "D:\\";
    EXPECT_TRUE(ShareDirectoryDialog(0, false, root));
    // The directory tests arrive in capitals, and ".." leaves no line because it is turned down
    // before the driver is asked. Drives are counted from A as 1, so 'e' and 'E' both give 5, and
    // the drive is preselected before the dialog opens. Passing false to the share dialog goes to
    // the stop entry, with "D:\" shortened to "D:".
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"145 D:\\DATA", "145 D:\\WORK\\OTHER", "143/5", "525/1",
                                                     "143/5", "526/1", "142 D:"}));
    // Emptied so that the check below sees only calls made after the capability bits are cleared.
    g_log.calls.clear();
    NetDialogCaps = 0;
    EXPECT_FALSE(IsSharedDirectory("D:\\", "DATA")) << "without the share bit the driver is not asked";
    EXPECT_TRUE(g_log.calls.empty());
    g_log.answer = 1;
    EXPECT_FALSE(NetConnectDialog(0, 'd')) << "a cancelled dialog";
}

TEST(NetPlatform, NoSixteenBitDriver)
{
    ResetNetProviders();
    EXPECT_EQ(GetNetDialogCaps(), 0u);
    // Filled beforehand, so the empty strings expected below must have been written by the call.
    char user[8] = "x", group[8] = "y";
    GetNetLogonNames(user, group, sizeof user);
    EXPECT_STREQ(user, "");
    EXPECT_STREQ(group, "");
}

// ---- version information ----

class VersionWorld : public ::testing::Test {
protected:
    // The extra line makes the host's root drive Z:, without which /bin/ls would have no Windows
    // path to ask about.
    void SetUp() override { world.Build(fstest::kLong, "Z=/\n"); }
    fstest::World world;
};

std::string VersionString(const std::vector<unsigned char>& block, const std::string& key)
{
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.data(), key.c_str(), &data, &length))
        return "<none>";
    return std::string(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), length));
}

std::vector<unsigned char> BlockOf(const std::string& windowsPath)
{
    DWORD handle = 0;
    // Size 0 means the file has no version information; the block then stays empty and is not
    // read.
    const DWORD size = GetFileVersionInfoSize(windowsPath.c_str(), &handle);
    std::vector<unsigned char> block(size);
    if (size > 0)
        EXPECT_TRUE(GetFileVersionInfo(windowsPath.c_str(), handle, size, block.data()));
    return block;
}

TEST_F(VersionWorld, ALinuxProgramShowsItsPackage)
{
    const auto ls = kvhost::WindowsPathOf("/bin/ls");
    ASSERT_TRUE(ls) << "the root is a drive";
    const std::vector<unsigned char> block = BlockOf(*ls);
    ASSERT_FALSE(block.empty());
    const std::string key = ChooseVersionKey(block.data(), false);
    EXPECT_EQ(key, "\\StringFileInfo\\040904E4");
    EXPECT_EQ(VersionString(block, key + "\\FileVersion"), kvtest::ToolLine("dpkg-query -W -f '${Version}' coreutils"));
    EXPECT_EQ(VersionString(block, key + "\\ProductName"), "coreutils");
    EXPECT_EQ(VersionString(block, key + "\\CompanyName"), kvtest::ToolLine("dpkg-query -W -f '${Maintainer}' coreutils"));
    void* fixed = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValue(block.data(), "\\", &fixed, &length)) << "no fixed version numbers";

    // A copy of the same program belongs to no package.
    fs::copy_file("/bin/ls", world.home + "/myls");
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSize("C:\\myls", &handle), 0u);
    // A name dpkg would take as a pattern is not asked about.
    fs::copy_file("/bin/ls", world.home + "/l*s");
    EXPECT_EQ(GetFileVersionInfoSize("C:\\l*s", &handle), 0u);
}

// A 16-bit version block: nodes of length, value length, key, value, children.
std::string Node(const std::string& key, const std::string& value, const std::string& children)
{
    // The four header bytes are reserved first and filled in last, when the sizes are known. Key
    // and value are each padded to a multiple of four, so every node's size is one too and
    // children joined end to end stay aligned. CompanyName with "Firma" takes 4 + 12 bytes, then 6
    // padded to 8: length 24, but value length 6 without the padding.
    std::string b(4, '\0');
    b += key + '\0';
    while (b.size() % 4) b += '\0';
    b += value;
    while (b.size() % 4) b += '\0';
    b += children;
    b[0] = static_cast<char>(b.size() & 0xFF);
    b[1] = static_cast<char>(b.size() >> 8);
    b[2] = static_cast<char>(value.size() & 0xFF);
    b[3] = static_cast<char>(value.size() >> 8);
    return b;
}
std::string Table(const std::string& key, const std::string& description)
{
    // Node adds a terminator to the key but not to the value, so the text values bring their own.
    return Node(key, "", Node("FileDescription", description + '\0', "") + Node("CompanyName", "Firma" + std::string(1, '\0'), ""));
}
std::vector<unsigned char> Block(const std::string& tables, const std::string& translations)
{
    const std::string b = Node("VS_VERSION_INFO", "", Node("StringFileInfo", "", tables) +
                                                         Node("VarFileInfo", "", Node("Translation", translations, "")));
    return std::vector<unsigned char>(b.begin(), b.end());
}

TEST(VersionKeys, GermanEnglishSwappedAndOtherLanguages)
{
    // Pairs of 16-bit numbers, low byte first: language, then codepage. The bytes 07 04 E4 04 are
    // 0x0407 and 0x04E4, which name the table 040704E4, and the second pair names 040904E4.
    const std::string deEn = std::string("\x07\x04\xE4\x04\x09\x04\xE4\x04", 8);
    struct Row { std::vector<unsigned char> block; bool german; const char* key; const char* description; };
    // The first two rows differ only in the German flag, which picks the table. In the third the
    // table's name has the codepage in front, although the list has the language first. The fourth
    // is found through the list alone. The last has no list, so the English key is returned even
    // though no such table exists and the query finds nothing.
    const Row rows[] = {
        {Block(Table("040704E4", "Deutsch") + Table("040904E4", "English"), deEn), true, "040704E4", "Deutsch"},
        {Block(Table("040704E4", "Deutsch") + Table("040904E4", "English"), deEn), false, "040904E4", "English"},
        {Block(Table("04E40409", "Swapped"), std::string("\x09\x04\xE4\x04", 4)), false, "04E40409", "Swapped"},
        {Block(Table("040C04E4", "Francais"), std::string("\x0C\x04\xE4\x04", 4)), false, "040C04E4", "Francais"},
        {Block(Table("041004E4", "Italiano"), ""), false, "040904E4", "<none>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const std::string key = ChooseVersionKey(r.block.data(), r.german);
        EXPECT_EQ(key, std::string("\\StringFileInfo\\") + r.key);
        EXPECT_EQ(VersionString(r.block, key + "\\FileDescription"), r.description);
    }
}

TEST(VersionKeys, DamagedBlocksGiveNothing)
{
    std::vector<unsigned char> block = Block(Table("040904E4", "English"), std::string("\x09\x04\xE4\x04", 4));
    // The step of 7 shares no factor with the four-byte alignment, so the damage moves through all
    // positions within a field. Where it meets a length, the two bytes read 0x7FFF, far past the
    // end of the block. At the last byte there is no next one, and that byte is overwritten
    // instead.
    for (size_t cut = 8; cut < block.size(); cut += 7) {
        std::vector<unsigned char> damaged(block);
        damaged[cut] = 0xFF;  // a length or a key byte
        damaged[cut + 1 < damaged.size() ? cut + 1 : cut] = 0x7F;
        void* data = nullptr;
        UINT length = 0;
        // Finding the value is allowed, as some damage does not touch the way to it. What must
        // hold is that the returned range lies wholly inside the block.
        if (VerQueryValue(damaged.data(), "\\StringFileInfo\\040904E4\\FileDescription", &data, &length)) {
            const auto* p = static_cast<const unsigned char*>(data);
            EXPECT_GE(p, damaged.data());
            EXPECT_LE(p + length, damaged.data() + damaged.size());
        }
    }
}


// ---- a 32-bit program's string table against exiftool ----

// A 32-bit version block node: length, value length (in characters for text), type, the key in
// UTF-16, then the value and the children at four-byte boundaries.
std::string Utf16(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}
std::string WideNode(const std::u16string& key, const std::u16string* text, const std::string& children)
{
    // The header has a third field for the type, 1 for text and 0 otherwise. The value length
    // counts characters with the terminator, not bytes: "Werkzeug" has value length 9 but takes 18
    // bytes. The node's own length is in bytes and includes the padding.
    std::string b(6, '\0');
    b += Utf16(key) + std::string(2, '\0');
    while (b.size() % 4) b += '\0';
    size_t valueLength = 0;
    if (text) {
        b += Utf16(*text) + std::string(2, '\0');
        valueLength = text->size() + 1;
    }
    while (b.size() % 4) b += '\0';
    b += children;
    b[0] = static_cast<char>(b.size() & 0xFF);
    b[1] = static_cast<char>(b.size() >> 8);
    b[2] = static_cast<char>(valueLength & 0xFF);
    b[3] = static_cast<char>(valueLength >> 8);
    b[4] = text ? 1 : 0;
    return b;
}

// A PE32 program whose one section holds the version block as resource 16/1/0x409.
std::string PeWithVersion(const std::string& block)
{
    // The version block starts at 0x58 in the section, behind the resource directories, and the
    // section is rounded up to the file alignment of 0x200: a block of 1000 bytes needs 1088 and
    // gets 1536. The headers fill the first 0x200 bytes of the file, and whatever is not set below
    // stays zero.
    const size_t rawSize = (0x58 + block.size() + 0x1FF) & ~size_t(0x1FF);
    std::string im(0x200 + rawSize, '\0');
    auto W = [&](size_t o, unsigned v) { im[o] = static_cast<char>(v & 0xFF); im[o + 1] = static_cast<char>((v >> 8) & 0xFF); };
    auto D = [&](size_t o, unsigned v) { W(o, v & 0xFFFF); W(o + 2, v >> 16); };
    W(0, 0x5A4D); D(0x3C, 0x40); D(0x40, 0x4550);
    const size_t coff = 0x44;
    W(coff, 0x14C); W(coff + 2, 1); W(coff + 16, 0xE0); W(coff + 18, 0x0102);
    const size_t opt = coff + 20;
    W(opt, 0x10B); D(opt + 16, 0x1000); D(opt + 28, 0x400000); D(opt + 32, 0x1000); D(opt + 36, 0x200);
    W(opt + 40, 4); W(opt + 48, 4); D(opt + 56, 0x1000 + static_cast<unsigned>(rawSize) + 0x1000);
    D(opt + 60, 0x200); W(opt + 68, 2); D(opt + 92, 16);
    // Entry 2 of the data directories is the resource directory; a reader finds the version block
    // through it.
    D(opt + 96 + 2 * 8, 0x1000); D(opt + 96 + 2 * 8 + 4, static_cast<unsigned>(0x58 + block.size()));
    const size_t sec = opt + 0xE0;
    std::memcpy(&im[sec], ".rsrc", 5);
    D(sec + 8, static_cast<unsigned>(rawSize)); D(sec + 12, 0x1000); D(sec + 16, static_cast<unsigned>(rawSize));
    D(sec + 20, 0x200); D(sec + 36, 0x40000040);
    const size_t r = 0x200;
    // Three directories, for type, name and language, each have a 16-byte header and one 8-byte
    // entry, so they lie at 0, 0x18 and 0x30. The high bit of an entry's offset says that another
    // directory follows; the language entry lacks it and points to the data entry at 0x48.
    W(r + 14, 1); D(r + 16, 16); D(r + 20, 0x80000018);
    W(r + 0x18 + 14, 1); D(r + 0x18 + 16, 1); D(r + 0x18 + 20, 0x80000030);
    W(r + 0x30 + 14, 1); D(r + 0x30 + 16, 0x409); D(r + 0x30 + 20, 0x48);
    // A data entry holds an address in the loaded image, not an offset in the section: 0x1000 for
    // the section plus 0x58.
    D(r + 0x48, 0x1058); D(r + 0x48 + 4, static_cast<unsigned>(block.size()));
    std::memcpy(&im[r + 0x58], block.data(), block.size());
    return im;
}

TEST_F(VersionWorld, AThirtyTwoBitStringTableAgainstExiftool)
{
    int status = 0;
    kvtest::ToolOutput("exiftool -ver", &status);
    if (status != 0)
        GTEST_SKIP() << "exiftool is not installed";
    const std::u16string description = u"Datei-Werkzeug f\u00FCr alle", company = u"M\u00FCller & S\u00F6hne",
                         version = u"2.5.0.1", product = u"Werkzeug", copyright = u"(c) 1997";
    const std::string strings = WideNode(u"CompanyName", &company, "") + WideNode(u"FileDescription", &description, "") +
                                WideNode(u"FileVersion", &version, "") + WideNode(u"ProductName", &product, "") +
                                WideNode(u"ProductVersion", &version, "") + WideNode(u"LegalCopyright", &copyright, "");
    const std::string block = WideNode(u"VS_VERSION_INFO", nullptr,
                                       WideNode(u"StringFileInfo", nullptr, WideNode(u"040904B0", nullptr, strings)) +
                                       WideNode(u"VarFileInfo", nullptr, [] {
                                           // The one translation, English and Unicode, as 4 bytes.
                                           std::string t = WideNode(u"Translation", nullptr, "");
                                           // The value is binary, which WideNode cannot write, so
                                           // it is added behind the finished node and the header
                                           // is corrected: 32 bytes become 36, which still fits
                                           // the low byte, and the value length is 4 bytes with
                                           // the type left at 0.
                                           t += std::string("\x09\x04\xB0\x04", 4);
                                           t[0] = static_cast<char>(t.size());
                                           t[2] = 4;
                                           return t;
                                       }()));
    std::ofstream(world.home + "/tool.exe", std::ios::binary) << PeWithVersion(block);
    const std::vector<unsigned char> read = BlockOf("C:\\tool.exe");
    ASSERT_FALSE(read.empty());
    const std::string key = ChooseVersionKey(read.data(), false);
    EXPECT_EQ(key, "\\StringFileInfo\\040904B0") << "the table found through the codepage-swapped and list tries";
    for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "ProductName", "LegalCopyright"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VersionString(read, key + "\\" + name),
                  kvtest::ToolLine(std::string("exiftool -s3 -charset UTF8 -") + name + " " + world.home + "/tool.exe"));
    }
}

// ---- print list ----

class PrintWorld : public ::testing::Test {
protected:
    void SetUp() override { world.Build(fstest::kLong); }
    fstest::World world;
};

TEST_F(PrintWorld, LevelsAndMaskAgainstFind)
{
    const std::string base = world.home + "/print";
    for (const char* f : {"a/one.txt", "a/two.doc", "a/deep/three.txt", "a/deep/deeper/four.txt", "b/five.doc", "top.txt"}) {
        fs::create_directories(fs::path(base + "/" + f).parent_path());
        std::ofstream(base + "/" + f) << std::string(2048, 'x');
    }
    // Level 1 takes the files directly in a and b, level 2 adds a\deep, and 32000 reaches every
    // depth. The file top.txt is in neither listed directory, so it must not turn up at any level.
    for (int levels : {1, 2, 32000}) {
        SCOPED_TRACE(levels);
        tfilecollection list(50, 50, smUnsorted, false, false, 0, 0);
        for (const char* dir : {"a", "b"})
            ASSERT_TRUE(list.CollectionAtInsert(list.Count(), new tfileitem(dir, nullptr, 0, 0, 0, 0, 0x10, 0, 0)));
        AppendPrintSummary(list);
        ExpandPrintList("C:\\print", list, levels, "*.txt");
        std::set<std::string> listed;
        std::string directory;
        for (int i = 0; i < list.Count(); ++i) {
            const tfileitem* item = list.At(i);
            // A row with both 0x40 and the directory bit heads a block and holds the directory's
            // full path; a row with neither is a file of the block above it. Rows with just one of
            // the two are passed over, so the summary does not count as a file.
            if ((item->ExtFlags & 0x40) != 0 && (item->Attr & 0x10) != 0)
                directory = item->Name;
            else if ((item->ExtFlags & 0x40) == 0 && (item->Attr & 0x10) == 0 && !directory.empty())
                listed.insert(directory + "\\" + item->Name);
        }
        std::set<std::string> found;
        std::istringstream lines(kvtest::ToolLine("cd " + base + " && find a b -mindepth 1 -maxdepth " + std::to_string(std::min(levels, 100)) +
                                         " -type f -name '*.txt' | sort"));
        std::string line;
        while (std::getline(lines, line)) {
            for (char& c : line)
                if (c == '/')
                    c = '\\';
            // find prints paths relative to the base, so "a/one.txt" becomes "C:\print\a\one.txt",
            // the form built from the list's rows.
            found.insert("C:\\print\\" + line);
        }
        EXPECT_EQ(listed, found);
        for (int i = 0; i < list.Count(); ++i)
            if ((list.At(i)->ExtFlags & 0x40) != 0 && (list.At(i)->Attr & 0x10) != 0)
                EXPECT_NE(list.At(i)->Name, "C:\\print\\b") << "a block without a .txt file is dropped";
    }
}

// ---- the commands reach the dispatcher ----

TEST(SystemCommandRows, InstalledRowsTakeTheCommands)
{
    // The command table is global, so it is emptied before the rows go in and again at the end, to
    // leave nothing installed for other tests.
    ResetCommandRows();
    InstallShellCommands();
    InstallProgramCommands();
    InstallPackCommands();
    InstallFindCommands();
    InstallPrintListCommands();
    for (WORD command : {501, 504, 506, 507, 509, 510, 511, 512, 513, 514, 515, 517, 518, 581, 640, 1003, 2022, 2027, 2028}) {
        const TCommandRow* row = FindCommandRow(command);
        ASSERT_NE(row, nullptr) << command;
        // A row alone is not enough, since it could still lead to the handler for unknown
        // commands.
        EXPECT_NE(row->run, &UnknownCommand) << command;
    }
    ResetCommandRows();
}

}  // namespace
