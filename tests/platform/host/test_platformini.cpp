// platform.ini through the profile functions: the drive table section, values and writing back,
// and the one version setting that every version answer follows.
#include <gtest/gtest.h>

#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/platformini.h"
#include "platform/host/winversion.h"
#include "platform/win16/sysinfo.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a new World and a configuration folder below its home, into which Ini writes the
// settings file. The order in SetUp matters: the variable and the folder must be there before
// ReloadHost, so that the host layer starts from them.
class PlatformIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.emplace();
        root = world->Home();
        setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
        fs::create_directories(root + "/cfg/korvane");
        world->ReloadHost();
    }
    void TearDown() override { world.reset(); }
    // Replaces the whole file and reloads nothing, so what a test reads next must come from the
    // new text.
    void Ini(const std::string& text, const char* name = "platform.ini")
    {
        std::ofstream(root + "/cfg/korvane/" + name) << text;
    }
    std::optional<kvtest::World> world;
    std::string root;
};

TEST_F(PlatformIni, SectionsValuesAndWriting)
{
    // The file's name is found without case, as every file of the Windows directory.
    Ini("[drives]\r\nC = /home/x\r\nd=\"/mnt/with blank\"\r\nC=/second\r\n;E=/comment\r\n[Other]\r\nC=/no\r\n",
        "PLATFORM.INI");
    const auto drives = kvhost::ReadPlatformSection("Drives");
    // Of the four lines in the section, the second C and the line behind the semicolon drop out.
    // Keys keep their spelling and file order, and quotes round a value are removed. An assertion,
    // since the next lines index both entries.
    ASSERT_EQ(drives.size(), 2u) << "each key once, the first wins";
    EXPECT_EQ(drives[0], (std::pair<std::string, std::string>{"C", "/home/x"}));
    EXPECT_EQ(drives[1], (std::pair<std::string, std::string>{"d", "/mnt/with blank"}));
    EXPECT_TRUE(kvhost::ReadPlatformSection("Missing").empty());
    EXPECT_EQ(kvhost::ReadPlatformValue("Drives", "Q", "none"), "none");
    ASSERT_TRUE(kvhost::WritePlatformValue("Drives", "E", "/media/usb"));
    EXPECT_EQ(kvhost::ReadPlatformValue("drives", "e", ""), "/media/usb");
    EXPECT_EQ(kvhost::ReadPlatformValue("Other", "C", ""), "/no") << "the rest of the file stays";
}

// Each spelling of the setting, and what 16-bit and 32-bit version functions then say.
TEST_F(PlatformIni, OneVersionSettingForEveryAnswer)
{
    // v16 has the layout of the 16-bit GetVersion: Windows in the low word with the major number
    // in the low byte, DOS in the high word with the major number in the high byte. So 0x06160A03
    // reads as Windows 3.10 on DOS 6.22, and 0x5F03 as 3.95. A null text means a file without the
    // setting.
    struct Row { const char* text; kvhost::WindowsKind kind; DWORD v16; bool nt; DWORD v32; };
    const Row rows[] = {
        {nullptr, kvhost::WindowsKind::WinNT4, 0x05005F03, true, 0x05650004},
        {"NT 4.0", kvhost::WindowsKind::WinNT4, 0x05005F03, true, 0x05650004},
        {"95", kvhost::WindowsKind::Win95, 0x07005F03, false, 0xC3B60004},
        {"Windows 95", kvhost::WindowsKind::Win95, 0x07005F03, false, 0xC3B60004},
        {"3.1", kvhost::WindowsKind::Win31, 0x06160A03, false, 0},
        {"DOS", kvhost::WindowsKind::Win31, 0x06160A03, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text ? r.text : "no setting");
        // A null pointer must not reach std::string, so that row writes an empty file.
        Ini(r.text ? std::string("[Windows]\nVersion=") + r.text + "\n" : std::string());
        EXPECT_EQ(kvhost::ReportedWindows(), r.kind);
        EXPECT_EQ(GetVersion(), r.v16);
        EXPECT_EQ((GetWinFlags() & WF_WINNT) != 0, r.nt);
        EXPECT_EQ(kvhost::ReportedVersion32(), r.v32);
        EXPECT_EQ(kvhost::ThunksAvailable(), r.kind != kvhost::WindowsKind::Win31);
    }
}

}  // namespace
