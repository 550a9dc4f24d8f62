// The start-up settings: the command line and where the settings files are.
#include "foundation/startup.h"
#include "foundation/thunks.h"

#include <gtest/gtest.h>

#include "foundation/thunks.h"

#include <optional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// Puts back the defaults of the globals that the parser writes. A command line changes just the
// settings it names, so without this a row such as "/D=2" would still show the paths or files that
// the row before it left behind.
void ResetCommandLineGlobals()
{
    std::strcpy(SettingsFilePath, "KALDRITH.INI");
    std::strcpy(FtpSettingsFilePath, "kcx_ftp.ini");
    // Clearing the first byte is enough, because the paths are read as C strings.
    PanelStartPath[kLeftSide][0] = PanelStartPath[kRightSide][0] = '\0';
    StartupDelaySeconds = 0;
}

// Each row: the command-line text, then the left and right start paths, the settings file, the
// FTP settings file and the delay it leaves.
TEST(StartupCommandLine, Table)
{
    struct Row {
        const char* text;
        const char* left;
        const char* right;
        const char* ini;
        const char* ftp;
        int delay;
    };
    // Some rules the rows pin down: of three plain paths the third replaces the left one, so "c:\a
    // d:\b e:\c" ends with e:\c on the left. A network path leaves its side empty, I= with nothing
    // after it keeps the earlier c:\a.ini, and the unknown X= is dropped with its value, so that
    // c:\z still becomes the left path. A quote that opens and never closes takes the rest of the
    // text, blanks too; one that just ends a path stays part of it.
    const Row rows[] = {
        {"", "", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"c:\\a d:\\b", "c:\\a", "d:\\b", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"c:\\a d:\\b e:\\c", "e:\\c", "d:\\b", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"R=d:\\x c:\\y", "c:\\y", "d:\\x", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"L=\"c:\\my files\"", "c:\\my files", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"\"c:\\program files\" e:\\", "c:\\program files", "e:\\", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"L=\\\\server\\share", "", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"\\\\server\\share", "", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"/L=c:\\x -R=d:\\y", "c:\\x", "d:\\y", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"/N /S /X /O /T", "", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"I=.\\my.ini F=c:\\ftp.ini", "", "", ".\\my.ini", "c:\\ftp.ini", 0},
        {"i=c:\\a.ini I=", "", "", "c:\\a.ini", "kcx_ftp.ini", 0},
        {"/D=2", "", "", "KALDRITH.INI", "kcx_ftp.ini", 2},
        {"D=40", "", "", "KALDRITH.INI", "kcx_ftp.ini", 40},
        {"D=x2", "", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"d=-3", "", "", "KALDRITH.INI", "kcx_ftp.ini", -3},
        {"X=c:\\y c:\\z", "c:\\z", "", "KALDRITH.INI", "kcx_ftp.ini", 0},
        {"L=c:\\unclosed\"  R=\"d:\\no end", "c:\\unclosed\"", "d:\\no end", "KALDRITH.INI",
         "kcx_ftp.ini", 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << r.text);
        ResetCommandLineGlobals();
        ParseCommandLineText(r.text);
        EXPECT_STREQ(PanelStartPath[kLeftSide], r.left);
        EXPECT_STREQ(PanelStartPath[kRightSide], r.right);
        EXPECT_STREQ(SettingsFilePath, r.ini);
        EXPECT_STREQ(FtpSettingsFilePath, r.ftp);
        EXPECT_EQ(StartupDelaySeconds, r.delay);
    }
}

// The path after I= has 303 characters, more than the 260 of MAX_PATH. It has to be dropped whole,
// leaving the name that was set before.
TEST(StartupCommandLine, OverlongPathIsNotCut)
{
    ResetCommandLineGlobals();
    const std::string longPath = "I=c:\\" + std::string(300, 'a');
    ParseCommandLineText(longPath.c_str());
    EXPECT_STREQ(SettingsFilePath, "KALDRITH.INI") << "a cut path would name another file";
}

TEST(StartupPaths, ProgramDirPathsAndHelpFile)
{
    // The result is written back into the same buffer and can be longer than the input: ".\my.ini"
    // has 8 characters, "C:\KV\my.ini" has 12. The array therefore has the full MAX_PATH size and
    // not that of its first text.
    char path[MAX_PATH] = ".\\my.ini";
    ResolveProgramDirPath(path, "C:\\KV\\KORVANE.EXE");
    EXPECT_STREQ(path, "C:\\KV\\my.ini");
    // A path that does not begin with a dot and a backslash is left as it is.
    std::strcpy(path, "c:\\other.ini");
    ResolveProgramDirPath(path, "C:\\KV\\KORVANE.EXE");
    EXPECT_STREQ(path, "c:\\other.ini");
    std::strcpy(path, ".\\x.ini");
    ResolveProgramDirPath(path, "KORVANE.EXE");
    EXPECT_STREQ(path, "\\x.ini") << "no folder: a backslash stands for it";
}

// Fixture for the tests that need real files. It builds a fresh world for each test, with a folder
// prog that the tests address as C:\prog, and puts the command-line globals back to their
// defaults.
class StartupFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.emplace();
        root = world->Home();
        // Points the configuration folder into the world's own home, so that the platform.ini
        // written by the version test lands there and not in the configuration of the user who
        // runs the tests. It is set before the host is reloaded.
        setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
        fs::create_directories(root + "/prog");
        world->ReloadHost();
        ResetCommandLineGlobals();
    }
    void TearDown() override { world.reset(); }
    // Optional, so that the world is built in SetUp and destroyed in TearDown instead of living
    // exactly as long as the fixture object.
    std::optional<kvtest::World> world;
    std::string root;
};

// The value is read as bits: 1 moves the main settings file into the program's folder, 2 moves the
// FTP one, 3 moves both. Bit 4 has no effect on either, and a missing file gives the same result
// as 0.
TEST_F(StartupFiles, UseIniInProgramDirBits)
{
    struct Row { const char* value; const char* ini; const char* ftp; };
    const Row rows[] = {
        {nullptr, "KALDRITH.INI", "kcx_ftp.ini"},
        {"0", "KALDRITH.INI", "kcx_ftp.ini"},
        {"1", "C:\\prog\\kaldrith.ini", "kcx_ftp.ini"},
        {"2", "KALDRITH.INI", "C:\\prog\\kcx_ftp.ini"},
        {"3", "C:\\prog\\kaldrith.ini", "C:\\prog\\kcx_ftp.ini"},
        {"4", "KALDRITH.INI", "kcx_ftp.ini"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value ? r.value : "no file");
        // Removed first, so that the row without a value really runs with no file there.
        fs::remove(root + "/prog/kaldrith.ini");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before the settings are located.
        if (r.value)
            std::ofstream(root + "/prog/kaldrith.ini")
                << "[Configuration]\r\nUseIniInProgramDir=" << r.value << "\r\n";
        ResetCommandLineGlobals();
        LocateSettingsFilesOf("C:\\prog\\KORVANE.EXE");
        EXPECT_STREQ(SettingsFilePath, r.ini);
        EXPECT_STREQ(FtpSettingsFilePath, r.ftp);
    }
    // A full path on the command line wins over the program folder's file.
    ParseCommandLineText("I=c:\\mine.ini");
    EXPECT_STREQ(SettingsFilePath, "c:\\mine.ini");
}

// The version flags in each of the three Windows versions the platform plays, with the units
// before the start-up settings initialised in the program's order (the 32-bit version on NT
// comes through the file-system layer's binding).
TEST_F(StartupFiles, VersionFlagsForEachWindows)
{
    struct Row {
        const char* setting;
        BYTE nt, win95OrLater, win95Family, os2;
        // The major version is in the high byte and the minor in the low byte: 0x35F is 3 and 95,
        // 0x30A is 3 and 10.
        WORD version;
        bool thunks;
    };
    const Row rows[] = {
        {"NT 4.0", 1, 1, 0, 0, 0x400, true},  // NT: the 32-bit version 4.0
        {"95", 0, 1, 1, 0, 0x35F, true},      // Windows 95 reports 3.95 to 16-bit programs
        {"3.1", 0, 0, 0, 0, 0x30A, false},
    };
    fs::create_directories(root + "/cfg/korvane");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.setting);
        // Opening the stream truncates the file, so each row replaces the version that the row
        // before it wrote.
        std::ofstream(root + "/cfg/korvane/platform.ini") << "[Windows]\nVersion=" << r.setting << "\n";
        // The order matters: the environment is worked out last because on NT it gets the 32-bit
        // version through the functions bound in the step before.
        InitCall32();
        BindWin32Functions();
        InitStartupEnvironment();
        EXPECT_EQ(IsWinNT, r.nt);
        EXPECT_EQ(IsWin95OrLater, r.win95OrLater);
        EXPECT_EQ(IsWin95Family, r.win95Family);
        EXPECT_EQ(IsOS2, r.os2);
        EXPECT_EQ(WindowsVersionNumber, r.version);
        // The flag is zero when the 32-bit functions can be used, so the row for 3.1 expects it to
        // be non-zero.
        EXPECT_EQ(Win32Unavailable == 0, r.thunks);
        // Releases the binding, so that the next row binds again under its own Windows version.
        FreeWin32Functions();
    }
    const std::string help = HelpFilePath;
    // Compares the part after the last backslash. With no backslash rfind gives npos, and npos + 1
    // is 0, so the whole text would be compared.
    EXPECT_EQ(help.substr(help.rfind('\\') + 1), "KORVANE.HLP");
    EXPECT_STREQ(DefaultDriveRoot, "c:\\");
    // The bytes C2 BD are the UTF-8 form of the one-half sign, and C2 BC in the next caption that
    // of one quarter.
    EXPECT_STREQ(FloppyCaption35, "3\xC2\xBD\"");
    EXPECT_STREQ(FloppyCaption525, "5\xC2\xBC\"");
    EXPECT_EQ(PrimaryButtonKey, 1);
}

}  // namespace
