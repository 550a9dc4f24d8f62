// The drive tip's texts: removable, optical and network drives, [DriveHints], blank rows and the
// width of a tip without texts.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/fileio.h"
#include "foundation/fsworld.h"
#include "foundation/settings.h"
#include "panels/drivetip.h"
#include "platform/host/platformini.h"
#include "platform/win16/profile.h"

namespace {

// A process may have only one QApplication, so all tests share this one and it is never deleted.
// It keeps references to argc and argv, which therefore are static too.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_drivetip";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Builds one line in the format of Linux mountinfo: id, parent, device number, root, mount point
// and options, then after the dash the type, source and options of the file system.
std::string MountLine(int id, const std::string& point, const std::string& type, const std::string& source,
                      const std::string& dev)
{
    return std::to_string(id) + " 1 " + dev + " / " + point + " rw - " + type + " " + source + " rw\n";
}

class DriveTip : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // mkdtemp writes the final name into its argument, so this must be a writable array.
        char tmpl[] = "/tmp/kvtipXXXXXX";
        base_ = mkdtemp(tmpl);
        for (const char* d : {"/net", "/cd", "/media/usb", "/sys/8:33"})
            std::filesystem::create_directories(base_ + d);
        // The directory is named after the device number in the mount line, 8:33, which is how the
        // flag is found for the usb mount.
        std::ofstream(base_ + "/sys/8:33/removable") << "1\n";
        const std::string mounts = MountLine(30, base_ + "/net", "nfs4", "server:/export", "0:30") +
                                   MountLine(31, base_ + "/cd", "iso9660", "/dev/sr0", "0:31") +
                                   MountLine(33, base_ + "/media/usb", "vfat", "/dev/sdc1", "8:33");
        world_.Build(fstest::kLong, "", mounts);
        // The current options are taken after Build, so the reload keeps its mounts and changes
        // only the sysfs directory.
        kvhost::HostOptions o = kvhost::CurrentHostOptions();
        o.sysDevBlockDir = base_ + "/sys";
        kvhost::ReloadHostState(o);
        // The section maps letters to host directories; the map is turned round because the tests
        // know the directory and need the letter.
        for (const auto& [key, value] : kvhost::ReadPlatformSection("Drives"))
            letters_[value] = key[0];
    }
    void TearDown() override
    {
        HideDriveTip();
        std::filesystem::remove_all(base_);
    }
    // An unknown directory gives the character 0, which the tests rule out before they use a
    // letter.
    char Letter(const std::string& rel) { return letters_[base_ + rel]; }
    static std::string Entry(char c) { return std::string("[-") + c + "-]"; }
    std::string base_;
    std::map<std::string, char> letters_;
    fstest::World world_;
};

TEST_F(DriveTip, TextsOfEachKindOfDrive)
{
    const char net = Letter("/net"), cd = Letter("/cd"), usb = Letter("/media/usb");
    ASSERT_NE(net, 0);
    ASSERT_NE(cd, 0);
    ASSERT_NE(usb, 0);
    WritePrivateProfileString("DriveHints", "D", "my data", SettingsFilePath);
    const TDriveTipTexts t = BuildDriveTipTexts(
        {Entry('c'), Entry('d'), Entry(net), Entry(cd), Entry(usb), Entry('\\')}, [] { return true; });
    auto text = [&](char c) { return t.text[static_cast<size_t>(std::toupper(c) - '0')].value_or("<none>"); };
    EXPECT_EQ(text(usb), "Removable disk");
    EXPECT_EQ(text(cd), "CD-ROM");
    EXPECT_EQ(text(net), "\\\\server\\export");
    EXPECT_EQ(text('D'), "my data");
    EXPECT_EQ(text('C'), " ");  // no label: a blank row
    EXPECT_TRUE(t.network);
    EXPECT_FALSE(t.aborted);
}

TEST_F(DriveTip, BlankRowsOnlyGiveWidthZeroAndAClosedListAborts)
{
    TCanvas canvas;
    const TDriveTipTexts blank = BuildDriveTipTexts({Entry('c')}, [] { return true; });
    EXPECT_EQ(DriveTipWidth(blank, canvas), 0);
    // The callback says whether the list is still open; once it returns false, the building stops
    // and the result is marked as aborted.
    const TDriveTipTexts closed = BuildDriveTipTexts({Entry('c')}, [] { return false; });
    EXPECT_TRUE(closed.aborted);
    TDriveTipTexts net;
    // With no texts at all the network flag alone must give the tip a width.
    net.network = true;
    EXPECT_GT(DriveTipWidth(net, canvas), 8);
}

}  // namespace
