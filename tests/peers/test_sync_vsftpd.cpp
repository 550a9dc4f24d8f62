// The synchronize window with one side on a connection to vsftpd, as a user reaches it: Ctrl+N
// and the server's address in one panel, Commands > Synchronize Dirs, the window and its start
// dialog driven with real keys and clicks; the result checked on both disks with diff.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "mainwin/ftpbar.h"
#include "mainwin/realform.h"
#include "platform/win16/user.h"
#include "remote/ftpsession.h"
#include "scripted_answers.h"
#include "tools/cmpmain.h"
#include "tools/syncform.h"
#include "tools/synccompare.h"
#include "tools/syncrun.h"
// Last: the peer brings the host's socket headers and their macros.
#include "peers/vsftpd_window.h"

namespace {

using realform::Stroke;

class SyncWithServer : public VsftpdWindowTest {
protected:
    // Listings in local time, as the synchronize tool compares them with local files.
    std::string ServerOptions() const override { return "no_anon_password=YES\nuse_localtime=YES\nmdtm_write=YES\n"; }

    // Commands > Synchronize Dirs (its eleventh row).
    void SynchronizeFromMenu()
    {
        Press(Qt::Key_C, Qt::AltModifier);
        for (int i = 0; i < 10; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        Settle();
    }
    // A file's date, to the minute the server's listing shows.
    void Date(const std::string& rel, const char* when)
    {
        RunToolIn(".", std::string("touch -d \"$(date -d '") + when + "' '+%Y-%m-%d %H:%M:00')\" '" + rel + "'");
    }
    // Stroke that records what the window's rows want to do, after the window compared again.
    Stroke RecordActions()
    {
        return Stroke::Do([this](QWidget*) {
            TCmpForm* form = OpenSyncForm();
            ASSERT_NE(form, nullptr);
            actions.clear();
            for (int entry : form->Rows) {
                const tCompareFileItem* e = CompareEntryAt(*form->Sync.Entries, entry);
                if (e->Presence != psHeader)
                    actions.push_back(e->Name + "=" + std::to_string(e->Action));
            }
        });
    }

    // Esc once the Close button has its cancel role again (shortly after a comparison).
    static Stroke CloseWhenReady()
    {
        return Stroke::Do([](QWidget* dialog) {
            TCmpForm* form = OpenSyncForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([form] { return form->CloseButton->Cancel(); }, 5000));
            realform::SendStroke(realform::WindowOf(dialog), Stroke(Qt::Key_Escape));
        });
    }
    std::int64_t ModifiedAt(const std::string& rel)
    {
        struct stat st {};
        return ::stat(Host(rel).c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : -1;
    }

    std::vector<std::string> actions;
};

TEST_F(SyncWithServer, BothWaysLeavesTheServedTreeAndTheFolderAlikeAndEqualAfterwards)
{
    Write("served/only_served.txt", "from the server");
    Write("served/newer.txt", "newer on the server");
    Write("right/newer.txt", "older here");
    Write("served/same.txt", "same");
    Write("right/same.txt", "same");
    Write("right/only_here.txt", "from here");
    Write("right/sub/deep.txt", "deep");
    Write("right/older.txt", "newer here");
    Write("served/older.txt", "older on the server");
    Date("served/newer.txt", "-1 hour");
    Date("right/newer.txt", "-3 hours");
    Date("served/same.txt", "-2 hours");
    Date("right/same.txt", "-2 hours");
    Date("right/older.txt", "-1 hour");
    Date("served/older.txt", "-3 hours");
    Start();
    ConnectActivePanel();
    ASSERT_EQ(PanelPath(LeftPanel), "0:" + Host("served"));
    // The first synchronize with a connection warns once; then Subdirs, Compare, Synchronize, the
    // start dialog's OK, and the rows as the window compared them again before Esc closes it.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // then the help about it: no help file ships
    AnswerNextDialog({Stroke::Click("Subdirs"), Stroke::Click("Compare"), Stroke::Click("Synchronize..."),
                      RecordActions(), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // overwrites are confirmed: newer.txt is replaced here
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // and older.txt on the server
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    // The address, the warning and its help, the window, the start dialog, the two overwrite
    // questions.
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"ftp", "Korvane", "Korvane", "Synchronize directories",
                                                         "Synchronize", "Korvane", "Korvane"}));
    RunToolIn(".", "diff -r served right");
    EXPECT_EQ(Read("right/newer.txt"), "newer on the server");
    EXPECT_EQ(Read("served/older.txt"), "newer here");
    EXPECT_EQ(actions, (std::vector<std::string>{"newer.txt=0", "older.txt=0", "only_here.txt=0", "only_served.txt=0",
                                                  "same.txt=0", "sub\\deep.txt=0"}))
        << "after the run every pair compares equal";
}

TEST_F(SyncWithServer, AnAsymmetricRunDeletesWhatOnlyTheServerHolds)
{
    Write("left/keep.txt", "keep");
    Write("served/keep.txt", "keep");
    Write("served/gone.txt", "only on the server");
    Write("served/sub/old.txt", "only on the server, below");
    Date("left/keep.txt", "-2 hours");
    Date("served/keep.txt", "-2 hours");
    Start();
    Press(Qt::Key_Tab);
    ConnectActivePanel();
    ASSERT_EQ(PanelPath(RightPanel), "0:" + Host("served"));
    // The warning; Subdirs and Asymmetric, Compare, Synchronize; the start dialog's OK; Yes to
    // deleting the two files on the right.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // then the help about it: no help file ships
    AnswerNextDialog({Stroke::Click("Subdirs"), Stroke::Click("Asymmetric"), Stroke::Click("Compare"),
                      Stroke::Click("Synchronize..."), RecordActions(), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 3u);   // the warning, its help, the delete question
    EXPECT_NE(answeredTexts[2].find("RIGHT: "), std::string::npos) << answeredTexts[2];
    EXPECT_FALSE(Exists("served/gone.txt"));
    EXPECT_FALSE(Exists("served/sub/old.txt"));
    EXPECT_EQ(Read("served/keep.txt"), "keep");
    EXPECT_EQ(Read("left/keep.txt"), "keep");
    EXPECT_EQ(actions, (std::vector<std::string>{"keep.txt=0"}));
}

TEST_F(SyncWithServer, APairOfTheServerIsComparedThroughACopyAndTheLocalFileTakesItsDate)
{
    Write("served/a.txt", "same text\n");
    Write("right/a.txt", "same text\n");
    Date("served/a.txt", "-1 hour");
    Date("right/a.txt", "-3 hours");
    Start();
    ConnectActivePanel();
    // The warning; Compare (the pair is the first row, selected); Ctrl+F3 compares its files
    // (one fetched from the server into a temporary copy); the local date from the server's,
    // after which the window compares again.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // then the help about it: no help file ships
    AnswerNextDialog({Stroke::Click("Compare"), Stroke(Qt::Key_F3, Qt::ControlModifier),
                      realform::FromContextMenu("Set local file date to remote date"), RecordActions(), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 3u);   // the warning, its help, the comparison's result
    EXPECT_EQ(answeredTexts[2], "Compare: The two files are identical!");
    EXPECT_EQ(ModifiedAt("right/a.txt"), ModifiedAt("served/a.txt"));
    EXPECT_EQ(actions, (std::vector<std::string>{"a.txt=0"}));
    int copies = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(world.root + "/tmp"))
        copies += f.path().filename() == "a.txt" ? 1 : 0;
    EXPECT_EQ(copies, 0) << "the temporary copy is gone";
}

TEST_F(SyncWithServer, AnUploadAsksBeforeReplacingAFileOfTheServer)
{
    Write("served/a.txt", "old a");
    Write("right/a.txt", "new a");
    Write("served/C.txt", "old c");
    Write("right/c.txt", "new c");
    Write("right/d.txt", "only here");
    Date("served/a.txt", "-3 hours");
    Date("right/a.txt", "-1 hour");
    Date("served/C.txt", "-3 hours");
    Date("right/c.txt", "-1 hour");
    Start();
    ConnectActivePanel();
    // The warning; Compare, Synchronize; the start dialog's OK (overwrites confirmed); a.txt on
    // the server is kept (Skip), C.txt replaced under the server's spelling; d.txt is new there.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // then the help about it: no help file ships
    AnswerNextDialog({Stroke::Click("Compare"), Stroke::Click("Synchronize..."), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    std::vector<std::string> asked;
    auto question = [&asked](QWidget* dialog) {
        std::string text;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            text += label->text().toStdString() + "\n";
        asked.push_back(text);
    };
    AnswerNextDialog({Stroke::Do(question), Stroke::Click("Skip")});
    AnswerNextDialog({Stroke::Do(question), Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u) << "each file the server holds was asked about";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("a.txt"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("C.txt"), std::string::npos) << asked[1];
    EXPECT_EQ(Read("served/a.txt"), "old a");
    EXPECT_EQ(Read("served/C.txt"), "new c");
    EXPECT_FALSE(Exists("served/c.txt")) << "no twin beside the server's file";
    EXPECT_EQ(Read("served/d.txt"), "only here");
}

TEST_F(SyncWithServer, AViewedCopyOfTheServersFileGoesWhenItsViewerCloses)
{
    Write("served/a.txt", "on the server\n");
    Write("right/a.txt", "here\n");
    Start();
    ConnectActivePanel();
    auto copies = [this] {
        int n = 0;
        for (const auto& f : std::filesystem::recursive_directory_iterator(world.root + "/tmp"))
            n += f.path().filename() == "a.txt" ? 1 : 0;
        return n;
    };
    int whileOpen = -1;
    // The warning; Compare (the pair is the first row); F3 views its left file, the server's,
    // from a temporary copy; Esc in the viewer closes it.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // then the help about it: no help file ships
    AnswerNextDialog({Stroke::Click("Compare"), Stroke(Qt::Key_F3), Stroke::Do([&](QWidget*) {
                          Settle();
                          ASSERT_FALSE(ViewerWindowList.empty()) << "F3 opened no viewer";
                          whileOpen = copies();
                          QWidget* viewer = kvwin::WidgetOf(ViewerWindowList.back());
                          ASSERT_NE(viewer, nullptr);
                          QTest::keyClick(realform::WindowOf(viewer), Qt::Key_Escape);
                          Settle();
                      }),
                      CloseWhenReady()});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(whileOpen, 1) << "the viewer shows a copy";
    EXPECT_EQ(copies(), 0) << "the copy went with its viewer";
}

// A local folder that someone swaps for a link once Compare has listed it: the run neither writes
// a file from the server through the link into the folder it leads to, nor sends one read through
// it, whichever way it copies.
TEST_F(SyncWithServer, ALocalFolderSwappedForALinkAfterCompareIsNeitherWrittenNorSent)
{
    namespace fs = std::filesystem;
    Start();
    ConnectActivePanel();
    const std::string server = PanelPath(LeftPanel);
    ASSERT_EQ(server, "0:" + Host("served"));
    auto contents = [this](const std::string& rel) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(Host(rel)))
            files[fs::relative(e.path(), Host(rel)).string()] = e.is_directory() ? "<folder>" : Read(rel + "/" + fs::relative(e.path(), Host(rel)).string());
        return files;
    };
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download into the local tree" : "upload of the local tree");
        for (const char* rel : {"served/sub", "right", "lure", "right.sub.aside"})
            fs::remove_all(Host(rel));
        // The newer side is the one copied from.
        Write("served/sub/f.txt", "the server's");
        Write("right/sub/f.txt", "the local tree's");
        Write("lure/f.txt", "the lure's own");
        Write("lure/private.txt", "never to be sent");
        Date("served/sub/f.txt", download ? "-1 hour" : "-3 hours");
        Date("right/sub/f.txt", download ? "-3 hours" : "-1 hour");
        Date("lure/f.txt", "-5 hours");
        const auto lureBefore = contents("lure");
        SyncState state;
        state.Subdirs = true;
        state.LeftPath = server;
        state.RightPath = "c:\\right";
        CompareDirectoryTrees(state, state.LeftPath, state.RightPath, "*.*", false);
        ASSERT_TRUE(state.Entries);
        // Compare has listed right\sub: now it is a link to the lure folder.
        fs::rename(Host("right/sub"), Host("right.sub.aside"));
        fs::create_directory_symlink(Host("lure"), Host("right/sub"));
        std::vector<int> shown;
        for (int i = 0; i < state.Entries->Count(); ++i)
            shown.push_back(i);
        SyncChoices choices;
        choices.toRight = download;
        choices.toLeft = !download;
        choices.confirm = false;
        choices.leftTarget = server;
        choices.rightTarget = state.RightPath;
        kvtest::ScriptedAnswers answers;
        answers.errors.assign(20, ErrorAnswer::Skip);
        answers.yesNo.assign(20, true);
        RunStart start;
        start.overwriteAll = true;
        EngineRun run(answers, start);
        RunSyncTransfer(state, run, 0, shown, choices);
        EXPECT_EQ(contents("lure"), lureBefore) << "a file was written through the link";
        EXPECT_EQ(Read("served/sub/f.txt"), "the server's") << "a file read through the link was sent";
        EXPECT_FALSE(Exists("served/sub/private.txt"));
        fs::remove(Host("right/sub"));
        fs::rename(Host("right.sub.aside"), Host("right/sub"));
        EXPECT_EQ(Read("right/sub/f.txt"), "the local tree's");
    }
}

}  // namespace
