// A panel's history of places, walked with real panel reads: back and forward at both ends, the
// same place twice, places inside an archive, a folder that vanished, the choice from the popup
// with and without HistoryAppend, and remembered connection URLs.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/arclist_fixture.h"
#include "mainwin/dirhistory.h"
#include "foundation/startconfig.h"
#include "foundation/tovinform.h"
#include "panels/panelfixture.h"
#include "platform/win16/msgbox.h"
#include "remote/ftpcmds.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"

namespace {

// The fixture starts each test with HistoryAppend on and the left side active. Every message box
// is answered with IDOK and its text kept in boxes, so a test can also claim that none appeared.
class DirHistoryTest : public paneltest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        HistoryAppend = true;
        ActivePanel = LeftPanel;
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it has to be gone before the fixture object is.
        kvwin::SetMessageBoxHook(nullptr);
        HistoryAppend = true;
        PanelFixture::TearDown();
    }
    void Visit(const char* path, PanelSide side = LeftPanel)
    {
        // ASSERT_TRUE returns from this helper only. After a failed read the calling test goes on,
        // and its later checks fail too.
        ASSERT_TRUE(Read(path, side));
    }
    // The places of the left history, its current slot and its count.
    std::vector<std::string> Places(PanelSide side = LeftPanel)
    {
        // Entries come out in index order, oldest first. An ordinary folder is stored with a
        // closing backslash ("c:\\p1\\"), while Shown gives the same folder without it ("c:\\p1").
        std::vector<std::string> out;
        for (int i = 0; i < DirHistory[side].count; ++i)
            out.push_back(GetDirHistoryEntry(side, i));
        return out;
    }
    std::string Shown(PanelSide side = LeftPanel) { return PanelState[side].Path; }
    std::vector<std::string> boxes;
};

TEST_F(DirHistoryTest, BackAndForwardWalkThePlacesAndStopAtBothEnds)
{
    for (const char* d : {"p1/x", "p2/x", "p3/x", "p4/x"})
        world.fs.Write(d);
    Visit("c:\\p1");
    Visit("c:\\p2");
    Visit("c:\\p3");
    struct Step {
        bool back;
        const char* shown;
        int pos;
    };
    // Three visits leave the position on slot 2, so the first step back lands on slot 1. The rows
    // build on each other and must keep their order.
    const Step steps[] = {
        {true, "c:\\p2", 1},  {true, "c:\\p1", 0},  {true, "c:\\p1", 0},   // the oldest end: nothing
        {false, "c:\\p2", 1}, {false, "c:\\p3", 2}, {false, "c:\\p3", 2},  // the newest end: nothing
        {true, "c:\\p2", 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].back)
            DirHistoryBack(0);
        else
            DirHistoryForward(0);
        EXPECT_EQ(Shown(), steps[i].shown);
        EXPECT_EQ(GetDirHistoryPos(LeftPanel), steps[i].pos);
        // Walking reads the panel just as a visit does, yet it must not add a place.
        EXPECT_EQ(DirHistory[LeftPanel].count, 3);
    }
    // The walk ended on slot 1 (p2). A new visit cuts whatever lies after the current slot, then
    // appends: p3 goes, p4 takes slot 2 and the count stays 3.
    Visit("c:\\p4");
    EXPECT_EQ(Places(), (std::vector<std::string>{"c:\\p1\\", "c:\\p2\\", "c:\\p4\\"})) << "p3 is dropped";
    Visit("c:\\p4");
    EXPECT_EQ(DirHistory[LeftPanel].count, 3) << "the same place twice is kept once";
}

TEST_F(DirHistoryTest, TheFiftyFirstPlaceDropsTheOldest)
{
    // The places d0 to d50 make 51 additions, one more than the history holds.
    for (int i = 0; i < 51; ++i)
        AddToDirHistory(LeftPanel, ("c:\\d" + std::to_string(i)).c_str(), 0);
    // This is the raw field, which reads 50 while the newest entry has index 49. The other tests
    // check the zero-based GetDirHistoryPos instead.
    EXPECT_EQ(DirHistory[LeftPanel].position, 50);
    // d0 fell out and the rest moved down by one, so d1 is at index 0 and d50 at 49.
    EXPECT_STREQ(GetDirHistoryEntry(LeftPanel, 0), "c:\\d1\\");
    EXPECT_STREQ(GetDirHistoryEntry(LeftPanel, 49), "c:\\d50\\");
}

TEST_F(DirHistoryTest, APlaceInsideAnArchiveComesBackWithItsInnerFolder)
{
    world.fs.Write("src/inner/a.txt");
    world.fs.Write("other/x");
    // The tool runs inside src, so "../arc.zip" lands in the root of C: and its entries start at
    // inner.
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../arc.zip", "inner"}, world.fs.home + "/src"), 0);
    // The 10 is the length of "c:\\arc.zip", the part of the path that names the archive file;
    // ArchivePathLen must report the same number.
    ShowPathInPanel(LeftPanel, "c:\\arc.zip\\inner", 0, 10, false);
    ASSERT_EQ(PanelFileList(LeftPanel)->ArchivePathLen, 10);
    Visit("c:\\other");
    // The slash stands at index 10, right behind the archive's name. A plain backslash there would
    // look like any other folder border.
    EXPECT_STREQ(GetDirHistoryEntry(LeftPanel, 0), "c:\\arc.zip/inner\\") << "the archive file's end is marked";
    DirHistoryBack(0);
    EXPECT_EQ(Shown(), "c:\\arc.zip\\inner");
    EXPECT_EQ(PanelFileList(LeftPanel)->ArchivePathLen, 10);
    EXPECT_EQ(GetDirHistoryPos(LeftPanel), 0);
    DirHistoryForward(0);
    EXPECT_EQ(Shown(), "c:\\other");
}

TEST_F(DirHistoryTest, AVanishedFolderShowsItsParentAndTheHistoryNamesWhatIsShown)
{
    world.fs.Write("v/gone/x");
    world.fs.Write("w/x");
    Visit("c:\\v");
    Visit("c:\\v\\gone");
    Visit("c:\\w");
    // The folder goes while its place is still in the history, between v and w, so the next step
    // back aims at something that no longer exists.
    std::filesystem::remove_all(world.fs.home + "/v/gone");
    DirHistoryBack(0);
    EXPECT_EQ(Shown(), "c:\\v");
    // Which slot is current is left open here; its entry must name the parent that is really
    // shown, not the lost folder.
    EXPECT_STREQ(GetDirHistoryEntry(LeftPanel, GetDirHistoryPos(LeftPanel)), "c:\\v\\");
}

TEST_F(DirHistoryTest, AStepThatArrivesNowhereLeavesThePositionOnTheShownPlace)
{
    world.fs.Write("a/x");
    world.fs.Write("b/x");
    Visit("c:\\a");
    // Adding the place directly puts it between a and b without opening a connection, so the
    // history is a, the server, b, with b on slot 2.
    AddToDirHistory(LeftPanel, "ftp://host/dir", 0);
    Visit("c:\\b");
    // The user cancels the anonymous login's prompt: the server place opens nothing.
    std::vector<std::string> prompts;
    SetModalShowHook([&prompts](tTovinForm& form) {
        prompts.push_back(form.Caption());
        // The zero timer fires only when events are processed, so the cancel arrives once the
        // prompt is running its modal loop.
        QTimer::singleShot(0, [&form] { form.ModalResult = mrCancel; });
    });
    DirHistoryBack(0);
    SetModalShowHook(nullptr);
    EXPECT_EQ(prompts, std::vector<std::string>{"ftp"});
    EXPECT_EQ(Shown(), "c:\\b");
    EXPECT_EQ(GetDirHistoryPos(LeftPanel), 2) << "the current place is still the one shown";
    SetModalShowHook([](tTovinForm& form) { QTimer::singleShot(0, [&form] { form.ModalResult = mrCancel; }); });
    // A second failed step shows that failures do not add up: a position that had slipped would
    // now be lower than 2.
    DirHistoryBack(0);
    SetModalShowHook(nullptr);
    EXPECT_EQ(GetDirHistoryPos(LeftPanel), 2);
}

TEST_F(DirHistoryTest, APickedPlaceIsAddedAgainOnlyWithHistoryAppend)
{
    for (const char* d : {"p1/x", "p2/x", "p3/x"})
        world.fs.Write(d);
    struct Row {
        bool append;
        int pos;
        int count;
    };
    // Picking slot 0 with append on stores p1 again behind p3, giving position 3 and count 4. With
    // it off the position just moves to 0 and the count stays 3.
    for (const Row& row : {Row{true, 3, 4}, Row{false, 0, 3}}) {
        SCOPED_TRACE(row.append);
        ClearDirHistory(LeftPanel, 0);
        // Both rounds share one fixture, so the second would otherwise start from the first one's
        // places.
        DirHistory[LeftPanel].position = DirHistory[LeftPanel].count = 0;
        Visit("c:\\p1");
        Visit("c:\\p2");
        Visit("c:\\p3");
        // Set after the visits, so the two rounds differ in the pick alone.
        HistoryAppend = row.append;
        GoToDirHistory(0, LeftPanel, 0);
        EXPECT_EQ(Shown(), "c:\\p1");
        EXPECT_EQ(GetDirHistoryPos(LeftPanel), row.pos);
        EXPECT_EQ(DirHistory[LeftPanel].count, row.count);
    }
}

TEST_F(DirHistoryTest, WhileTheActiveSideShowsTheTreeTheOtherSideWalks)
{
    world.fs.Write("r1/x");
    world.fs.Write("r2/x");
    Visit("c:\\r1", RightPanel);
    Visit("c:\\r2", RightPanel);
    // SetUp made the left side active, so a plain step back would walk the left history if the
    // tree did not redirect it.
    PanelState[LeftPanel].ViewMode = vmTree;
    DirHistoryBack(0);
    EXPECT_EQ(Shown(RightPanel), "c:\\r1");
}

// A server place from the history goes to the connections as the program's start registers them:
// a new connection to that address in the side (its proxy set with it), or an open connection to
// the same host and user that the other side does not show, moved to that folder.
// While the other side shows the tree, its tree moves to the place the history showed.
TEST_F(DirHistoryTest, WhileTheOtherSideShowsTheTreeItsTreeFollows)
{
    world.fs.Write("t1/x");
    world.fs.Write("t2/x");
    Visit("c:\\t1");
    Visit("c:\\t2");
    // The mode is set before the read, so that the read of the root fills the right side as a
    // tree.
    PanelState[RightPanel].ViewMode = vmTree;
    Visit("c:\\", RightPanel);
    DirHistoryBack(0);
    EXPECT_EQ(Shown(), "c:\\t1");
    const int row = PanelFileList(RightPanel)->FindName(-1, "t1");
    // Without this guard a name that was not found could pass by matching a caret of -1.
    ASSERT_GE(row, 0);
    EXPECT_EQ(PanelListCaretIndex(RightPanel), row);
}

TEST_F(DirHistoryTest, ServerPlacesOpenTheirConnectionInTheSide)
{
    world.fs.Write("served/pub/r.txt");
    InstallRemoteSeams();
    std::vector<std::string> made;  // the kind of each transport made
    const std::string served = world.fs.home + "/served";
    // The factory keeps a reference to the local made, so it must be taken out again before the
    // test returns. It serves a local folder in place of a real server.
    SetTransportFactory([&made, served](TransportKind kind) {
        made.push_back(kind == TransportKind::Cable ? "cable" : kind == TransportKind::Ftp ? "ftp" : "http");
        return std::unique_ptr<TProtoFtp>(std::make_unique<kvtest::RecordingTransport>(served));
    });
    struct Step {
        PanelSide side;
        const char* text;
        std::vector<std::string> made;  // every transport made so far
        const char* shown;              // the side's path afterwards
        int proxy;                      // the proxy set of the connection shown
    };
    // The steps share their connections, and made grows across them: an unchanged list proves that
    // an open connection was reused. The third step needs a second one, since the right side still
    // shows slot 0.
    const Step steps[] = {
        {RightPanel, "ftp://user@host/pub/", {"ftp"}, "0:/pub", 0},
        {RightPanel, "ftp://user@host/", {"ftp"}, "0:/", 0},                 // reused
        {LeftPanel, "ftp://user@host/pub/", {"ftp", "ftp"}, "1:/pub", 0},   // the other side shows 0
        {LeftPanel, " 2", {"ftp", "ftp"}, "1:/pub", 0},                      // a proxy set without an address
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        GoToHistoryPath(0, step.side, step.text);
        EXPECT_EQ(made, step.made);
        EXPECT_EQ(Shown(step.side), step.shown);
        // A remote path starts with its slot digit, so "1:/pub" gives slot 1.
        EXPECT_EQ(GetSlotFirewallNr(Shown(step.side)[0] - '0'), step.proxy);
    }
    struct Fresh {
        const char* text;
        const char* made;
        const char* host;
        int proxy;
    };
    // The leading " 2 " selects the proxy set, and the scheme is accepted in capitals; without a
    // number the proxy set is 0.
    for (const Fresh& row : {Fresh{" 2 FTP://me@far/pub/", "ftp", "far", 2}, Fresh{"port://peer/", "cable", "peer", 0}}) {
        SCOPED_TRACE(row.text);
        // With every slot free nothing can be reused, so each row has to make exactly one
        // transport.
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        made.clear();
        Visit("c:\\", LeftPanel);
        GoToHistoryPath(0, LeftPanel, row.text);
        EXPECT_EQ(made, std::vector<std::string>{row.made});
        ASSERT_TRUE(PanelIsRemote(LeftPanel));
        const int slot = Shown()[0] - '0';
        EXPECT_EQ(GetSlotHostNameStr(slot), row.host);
        EXPECT_EQ(GetSlotFirewallNr(slot), row.proxy);
    }
    for (int n = 0; n < SlotCount; ++n)
        FreeSlotConnection(n);
    SetTransportFactory(nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DirHistoryTest, LeavingAnArchiveOrAConnectionReturnsToTheLastLocalPath)
{
    world.fs.Write("loc/x");
    world.fs.Write("arc/src/inner/a.txt");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../a.zip", "inner"}, world.fs.home + "/arc/src"), 0);
    // The right side has read nothing in this test, so there is no earlier local path to return
    // to.
    RestoreLocalPath(0, RightPanel);
    EXPECT_EQ(Shown(RightPanel), DefaultDriveRoot) << "no local path yet: the default drive root";
    Visit("c:\\loc");
    // Only the path text changes here; no connection is opened. RestoreLocalPath must recognise
    // the slot form and go back to the folder read before it.
    SetPanelPath(LeftPanel, "3:\\pub");
    RestoreLocalPath(0, LeftPanel);
    EXPECT_EQ(Shown(), "c:\\loc\\") << "a connection is no local path";
    ShowPathInPanel(LeftPanel, "c:\\arc\\a.zip\\inner", 0, 12, false);
    // If the archive had not opened, the check below would say nothing about leaving one.
    ASSERT_GT(PanelFileList(LeftPanel)->ArchivePathLen, 0);
    RestoreLocalPath(0, LeftPanel);
    EXPECT_EQ(Shown(), "c:\\arc\\") << "the folder that holds the archive";
}

}  // namespace
