// A server in a panel, as a user meets it: Ctrl+N and an address, then F5 both ways, F7, F8, F6
// and the command line, all through the window's keys. The server is a transport that serves a
// folder of the test's world and records what it was asked.
#include <gtest/gtest.h>

#include <filesystem>

#include "mainwin/realform.h"
#include "foundation/logwin.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"

namespace {

using realform::Stroke;
using kvtest::RecordingTransport;
using NameList = std::vector<std::string>;

class RemotePanel : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        std::filesystem::create_directories(Host("served/pub"));
        SetTransportFactory([this](TransportKind) {
            auto t = std::make_unique<RecordingTransport>(Host("served"));
            t->extraEntries = extraEntries;
            made.push_back(t.get());
            return std::unique_ptr<TProtoFtp>(std::move(t));
        });
    }

    // Ctrl+N, the address typed into the new-connection box.
    void Connect(const std::string& url)
    {
        AnswerNextDialog({url.c_str(), Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        Settle();
    }

    bool Called(const std::string& line) const
    {
        for (const RecordingTransport* t : made)
            if (std::find(t->calls.begin(), t->calls.end(), line) != t->calls.end())
                return true;
        return false;
    }

    std::string CaretName(PanelSide side) const
    {
        const NameList names = Names(side);
        const int caret = PanelListCaretIndex(side);
        return caret >= 0 && caret < static_cast<int>(names.size()) ? names[caret] : std::string();
    }

    std::vector<RecordingTransport*> made;
    std::map<std::string, std::vector<RemoteSearchRec>> extraEntries;
};

TEST_F(RemotePanel, CtrlNWithAnAddressNamingAFileShowsItsFolderWithTheCursorOnIt)
{
    Write("served/pub/a.txt", "alpha");
    Write("served/pub/readme.txt", "hello");
    Start();
    Connect("ftp://me@host/pub/readme.txt");
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    EXPECT_NE(RowOf(LeftPanel, "a.txt"), -1);
    EXPECT_EQ(CaretName(LeftPanel), "readme.txt");
    EXPECT_EQ(OpenSlotMask(), 1u);
    EXPECT_EQ(GetSlotDisplayNameStr(0), "me@host") << "a quick connection has no name of its own";
}

TEST_F(RemotePanel, F5BringsATreeHomeAndSendsItBack)
{
    Write("served/pub/tree/a b.txt", "with a blank");
    Write("served/pub/tree/sub/\xc3\xbcnicode.txt", "non-ascii");
    std::filesystem::create_directories(Host("served/pub/tree/empty"));
    Write("right/up.txt", "upload me");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("tree");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Download to:" the other panel's folder
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    RunToolIn(".", "diff -r served/pub/tree right/tree");
    EXPECT_NE(RowOf(RightPanel, "tree"), -1) << "the local panel was re-read";

    // And back: a local file uploaded into the remote folder under its name.
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    Settle();
    CursorTo("up.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Upload as:"
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("served/pub/up.txt"), "upload me");
    Settle();
    EXPECT_NE(RowOf(LeftPanel, "up.txt"), -1) << "the remote panel was re-read";
}

TEST_F(RemotePanel, F7MakesARemoteFolderAndPutsTheCursorOnIt)
{
    Write("served/pub/a.txt");
    Start();
    Connect("ftp://me@host/pub");
    AnswerNextDialog({"made", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(Host("served/pub/made")));
    EXPECT_EQ(CaretName(LeftPanel), "made");
}

TEST_F(RemotePanel, F8WithAllRemovesEveryNonEmptyFolderAfterOneQuestion)
{
    Write("served/pub/one/x.txt");
    Write("served/pub/two/y.txt");
    Write("served/pub/keep.txt");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("one");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"one", "two"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // delete the 2 selected?
    AnswerNextDialog({Stroke::Click("All")});     // the first non-empty folder only
    Press(Qt::Key_F8);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/one")));
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/two")));
    EXPECT_TRUE(std::filesystem::exists(Host("served/pub/keep.txt")));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "keep.txt"}));
}

TEST_F(RemotePanel, F6RenamesOnTheServerInPlace)
{
    Write("served/pub/old.txt", "o");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("old.txt");
    Press(Qt::Key_F6);
    Press(Qt::Key_Home);
    Press(Qt::Key_End, Qt::ShiftModifier);
    Type("new.txt");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(Read("served/pub/new.txt"), "o");
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/old.txt")));
    EXPECT_NE(RowOf(LeftPanel, "new.txt"), -1);
}

TEST_F(RemotePanel, TheCommandLineSpeaksToTheServer)
{
    std::filesystem::create_directories(Host("served/pub/sub"));
    Start();
    Connect("ftp://me@host/pub");
    Type("md new dir");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Called("SendCommand MKD new dir"));
    ASSERT_NE(ProgressLogForm, nullptr) << "the replies are shown";
    PressInFocusWindow(Qt::Key_Escape);
    EXPECT_EQ(ProgressLogForm, nullptr) << "Escape closed the log window";
    Type("quote SITE IDLE 60");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Called("SendCommand SITE IDLE 60"));
    PressInFocusWindow(Qt::Key_Escape);
    Type("cd sub");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub/sub");
}

TEST_F(RemotePanel, AllTenSlotsInUseOpenNothingAndAskNothing)
{
    Start();
    for (int n = 0; n < SlotCount; ++n)
        ASSERT_TRUE(CreateSlotConnection(n, 0, false, false));
    AnswerNextDialog({"ftp://me@host/pub", Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 1u) << "no address was asked";
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
}

// A download that breaks halfway over a good local file: the file stays as it was, the failure is
// told, and the single-file fetch (the command line's GET) answers false.
TEST_F(RemotePanel, ADroppedDownloadNeverCostsTheLocalFile)
{
    Write("served/pub/big.txt", "the new and longer content");
    Write("right/big.txt", "old");
    Start();
    Connect("ftp://me@host/pub");
    made.front()->breakAfter["big.txt"] = 7;
    CursorTo("big.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});        // "Download to:"
    AnswerNextDialog({Stroke::Click("Overwrite")});    // the target exists
    AnswerNextDialog({Stroke(Qt::Key_Return)});        // "Error downloading file!"
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/big.txt"), "old");

    AnswerNextDialog({Stroke::Click("Overwrite")});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Type("get big.txt");
    Press(Qt::Key_Return);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/big.txt"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("right")), {}), 1) << "no partial left beside it";
}

// Names a hostile server serves: none is shown, none lands outside the target folder.
TEST_F(RemotePanel, ServedNamesThatAreNotOneNameStayOnTheServer)
{
    std::filesystem::create_directories(Host("served/pub/evil"));
    Write("served/pub/evil/fine.txt", "fine");
    for (const char* name : {"..\\x", "a\\b", "C:x", "line\nfeed"}) {
        extraEntries["/pub"].push_back(RecordingTransport::Entry(name, 0, 6));
        extraEntries["/pub/evil"].push_back(RecordingTransport::Entry(name, 0, 6));
    }
    Start();
    Connect("ftp://me@host/pub");
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "evil"})) << "the panel shows none of them";
    CursorTo("evil");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the tree had refused names: the failure is told
    Press(Qt::Key_F5);
    EXPECT_EQ(Read("right/evil/fine.txt"), "fine");
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(world.home)) {
        const std::string path = e.path().string();
        if (path.rfind(Host("served"), 0) == 0)
            continue;
        EXPECT_EQ(e.path().filename().string().find_first_of("\\\n"), std::string::npos) << path;
        EXPECT_NE(e.path().filename(), "x") << path;
        EXPECT_NE(e.path().filename(), "b") << path;
        ++files;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("right/evil")), {}), 1);
    EXPECT_GT(files, 0u);
}

}  // namespace
