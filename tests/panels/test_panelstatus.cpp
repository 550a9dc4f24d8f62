// The status line's totals and the drive information line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "foundation/langunit.h"
#include "panels/dirsize.h"
#include "panelfixture.h"
#include "remote/recording_slot.h"

namespace {

using paneltest::PanelFixture;

// Checks the text that UpdatePanelStatus and UpdateDriveInfoLine put under and above a panel's
// list. Show builds a file list by hand and gives it to PanelState, then brings the list control
// to the same number of rows, so tests can select by index without reading a disk. A test selects
// entries or changes display settings, calls the update function again and compares the caption,
// since the captions are checked only after such a call. The drive line tests set a raw panel path
// instead of a list.
class PanelStatus : public PanelFixture {
protected:
    // Entries in the order given (read order, directories not grouped); a name ending in "/" is a
    // directory.
    void Show(PanelSide side, const std::vector<std::pair<std::string, std::uint64_t>>& entries)
    {
        auto list = std::make_unique<tfilecollection>(10, 10, smReadOrder, false, true, 0, 0);
        list->Duplicates = true;
        std::int64_t order = 0;
        for (const auto& [n, size] : entries) {
            // The name must not be empty, as back() needs a last character; "d1/" becomes the
            // directory "d1", and "../" becomes "..".
            const bool dir = n.back() == '/';
            const std::string name = dir ? n.substr(0, n.size() - 1) : n;
            (void)list->Insert(new tfileitem(name.c_str(), nullptr, static_cast<DWORD>(size), static_cast<DWORD>(size >> 32),
                                             0x5A210000, order++, dir ? faDirectory : faArchive, 0, 0));
        }
        PanelState[side].FileList = std::move(list);
        // The control keeps its own row count, so it is emptied and then set to the new list's
        // length.
        world.list[side]->Perform(LB_RESETCONTENT, 0, 0);
        world.list[side]->Perform(LB_SETCOUNT, entries.size(), 0);
    }
};

TEST_F(PanelStatus, NothingSelectedShowsTheTotals)
{
    Show(LeftPanel, {{"../", 0}, {"d1/", 0}, {"d2/", 0}, {"a", 1024}, {"b", 2048}, {"c", 3072}});
    UpdatePanelStatus(LeftPanel);
    EXPECT_EQ(world.statusLine[LeftPanel]->Caption(), "0 k / 6 k in 0 / 3 files, 0 / 2 dir(s)");
    EXPECT_EQ(PanelState[LeftPanel].SelectedCount, 0);
}

TEST_F(PanelStatus, SelectedEntriesAndSizesNeverCalculated)
{
    // 0xFFFFFFFF marks a directory size never calculated. Selected with a (1024) it leaves the
    // selected sum at 1 k, yet the total includes it: 4294967295 + 10240 + 1024 + 2048 =
    // 4294980607 bytes, which is 4,194,316 k rounded down.
    Show(LeftPanel, {{"../", 0}, {"d1/", 0xFFFFFFFFull}, {"d2/", 10240}, {"a", 1024}, {"b", 2048}});
    for (int i : {1, 3})
        PanelListSelect(LeftPanel, true, i);
    UpdatePanelStatus(LeftPanel);
    EXPECT_EQ(world.statusLine[LeftPanel]->Caption(), "1 k / 4,194,316 k in 1 / 2 files, 1 / 2 dir(s)")
        << "a size never calculated adds nothing";
    PanelListSelect(LeftPanel, true, 2);
    UpdatePanelStatus(LeftPanel);
    EXPECT_EQ(world.statusLine[LeftPanel]->Caption(), "11 k / 4,194,316 k in 1 / 2 files, 2 / 2 dir(s)");
    EXPECT_EQ(PanelState[LeftPanel].SelectedCount, 3);
}

TEST_F(PanelStatus, OnlyDirectoriesBeforeTheFirstFileAreCounted)
{
    // Here d2 comes after the file a, so the expected directory count is 1, with ".." left out as
    // well.
    Show(LeftPanel, {{"../", 0}, {"d1/", 0}, {"a", 0}, {"d2/", 0}});
    SizeFooter = 0;
    UpdatePanelStatus(LeftPanel);
    EXPECT_EQ(world.statusLine[LeftPanel]->Caption(), "0 b / 0 b in 0 / 1 files, 0 / 1 dir(s)");
    DirsInFooter = false;
    UpdatePanelStatus(LeftPanel);
    EXPECT_EQ(world.statusLine[LeftPanel]->Caption(), "0 b / 0 b in 0 / 1 files");
}

TEST_F(PanelStatus, BriefViewShowsTheCursorEntryWhileNothingIsSelected)
{
    Show(LeftPanel, {{"a", 1}, {"b", 2}});
    PanelState[LeftPanel].ViewMode = vmBrief;
    world.form->Show();
    UpdatePanelStatus(LeftPanel);
    EXPECT_TRUE(StatusShowsEntry[LeftPanel]);
    // Grabbing the widget makes it paint, so the drawing of the cursor entry runs; the picture's
    // content is not compared.
    const QImage shot = world.statusLine[LeftPanel]->Widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    PanelListSelect(LeftPanel, true, 0);
    UpdatePanelStatus(LeftPanel);
    EXPECT_FALSE(StatusShowsEntry[LeftPanel]);
}

TEST_F(PanelStatus, DriveInfoLineShowsLabelAndSpace)
{
    SetPanelPathRaw(LeftPanel, "d:\\");
    UpdateDriveInfoLine(LeftPanel);
    const std::string none = world.info[LeftPanel]->Caption();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(none.rfind(std::string("[") + LangStr(658) + "]  ", 0), 0u) << none;
    EXPECT_NE(none.find(LangStr(1521)), std::string::npos) << "free space follows";
}

// Each numbered text of a space line stands in its place, however many one line takes: the
// size unit, " of " and " free".
TEST_F(PanelStatus, TheSpaceLinesEndWithTheirFreeText)
{
    SizeFooter = 0;
    SetPanelPathRaw(LeftPanel, "d:\\");
    UpdateDriveInfoLine(LeftPanel);
    const std::string info = world.info[LeftPanel]->Caption();
    // The amounts depend on the disk the test runs on, so the pattern leaves the digits open;
    // regex_match must cover the whole caption, so nothing may follow "free".
    EXPECT_TRUE(std::regex_match(info, std::regex(R"(\[_none_\]  [0-9][0-9,.]* b of [0-9][0-9,.]* b free)"))) << info;
    std::string report;
    AppendDriveSpaceLine(report, 512, "d:\\");
    EXPECT_TRUE(std::regex_match(report, std::regex(R"(\r\nd:\\ :  [0-9][0-9,.]* k of [0-9][0-9,.]* k free)"))) << report;
}

// The volume that holds D:'s folder carries a label.
class PanelStatusLabel : public PanelFixture {
protected:
    // Build takes the place of the base SetUp here, with a mount table line that puts
    // /dev/fakedisk1 at the root.
    void SetUp() override { Build(fstest::kLong, "", "40 1 0:40 / / rw - ext4 /dev/fakedisk1 rw\n"); }
};

TEST_F(PanelStatusLabel, ALabelLosesItsDotAndIsLowered)
{
    // The link's name is the label and its target ends in the device name of the mount line. The
    // target need not exist for symlink to succeed.
    ASSERT_EQ(::symlink("../../fakedisk1", (world.fs.root + "/labels/DATA.01").c_str()), 0);
    SetPanelPathRaw(LeftPanel, "d:\\");
    UpdateDriveInfoLine(LeftPanel);
    EXPECT_EQ(world.info[LeftPanel]->Caption().rfind("[data01]  ", 0), 0u) << world.info[LeftPanel]->Caption();
}

TEST_F(PanelStatus, AConnectionShowsSchemeAndHost)
{
    kvtest::OpenRecordingSlots(0x0004);
    SetPanelPathRaw(RightPanel, "2:/pub");
    UpdateDriveInfoLine(RightPanel);
    // The whole caption is compared, so neither the path "/pub" nor any space figures may follow
    // the host.
    EXPECT_EQ(world.info[RightPanel]->Caption(), "ftp://host2");
}

}  // namespace
