// An archive panel as a user meets it: Enter opens a ZIP, F5 unpacks the entry under the cursor
// into the other panel's folder and F8 deletes an entry from the archive, each after its dialog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/confall.h"
#include "foundation/fileio.h"
#include "foundation/mainprocs.h"
#include "mainwin/quickview.h"
#include "platform/vcl/forms.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "realform.h"
#include "toolrun.h"

namespace {

using realform::Stroke;

class ArchivePanel : public RealFormTest {
protected:
    void Zip(const std::string& archive, const std::string& folder, const std::vector<std::string>& members)
    {
        std::string command = "cd '" + world.home + "/" + folder + "' && zip -q '" + world.home + "/" + archive + "'";
        for (const std::string& m : members)
            command += " '" + m + "'";
        int status = -1;
        kvtest::ToolOutput(command, &status);
        ASSERT_EQ(status, 0) << command;
    }
    // The program started with left/a.zip (one.txt "1", two.txt "2") opened by Enter in the left
    // panel.
    void StartInsideATwoFileZip()
    {
        Write("pack/one.txt", "1");
        Write("pack/two.txt", "2");
        ASSERT_NO_FATAL_FAILURE(Zip("left/a.zip", "pack", {"one.txt", "two.txt"}));
        Start();
        CursorTo("a.zip");
        Press(Qt::Key_Return);
        ASSERT_NE(RowOf(LeftPanel, "one.txt"), -1) << "Enter opened the archive";
    }
    std::string Members(const std::string& archive)
    {
        return kvtest::ToolOutput("unzip -Z1 '" + world.home + "/" + archive + "'");
    }
    // left/outer.zip holding inner.zip (m.txt "member") and n.txt; innerName renames inner.zip;
    // the files of `more` written in inner/ go into outer.zip too.
    void MakeNestedZip(const std::string& innerName = "inner.zip", const std::vector<std::string>& more = {})
    {
        Write("pack/m.txt", "member");
        Write("inner/n.txt", "n");
        ASSERT_NO_FATAL_FAILURE(Zip("inner/" + innerName, "pack", {"m.txt"}));
        std::vector<std::string> members = {innerName, "n.txt"};
        members.insert(members.end(), more.begin(), more.end());
        ASSERT_NO_FATAL_FAILURE(Zip("left/outer.zip", "inner", members));
    }
    // The editor ([Configuration] Editor) writes "edited by hand" into the file it is given.
    void UseTheWritingEditor()
    {
        Write("bin/ed", "#!/bin/sh\nprintf 'edited by hand' > \"$1\"\n");
        std::filesystem::permissions(Host("bin/ed"), std::filesystem::perms::owner_all);
        WritePrivateProfileString("Configuration", "Editor", "c:\\bin\\ed", SettingsFilePath);
    }
    // The program started, Enter on outer.zip and on inner.zip in it, and F4 on m.txt there: the
    // editor changed it, and it went back into the copy of inner.zip the panel shows.
    void EditInsideTheInnerZip()
    {
        ASSERT_NO_FATAL_FAILURE(MakeNestedZip());
        UseTheWritingEditor();
        Start();
        Enter("outer.zip");
        Enter("inner.zip");
        ASSERT_NE(RowOf(LeftPanel, "m.txt"), -1) << "Enter opened the inner ZIP";
        ASSERT_NO_FATAL_FAILURE(EditWithF4("m.txt"));
    }
    // F4 on a member of the archive shown: the editor changes it, and it goes back into the archive.
    void EditWithF4(const std::string& member)
    {
        CursorTo(member);
        AnswerNextDialog({Stroke::Click("Yes")});   // edit a member of an archive?
        AnswerNextDialog({Stroke::Click("Yes")});   // the member has changed: repack it?
        Press(Qt::Key_F4);
        WaitForTheAnswers();
        ASSERT_EQ(UnusedAnswers(), 0u) << "the edited member was offered for packing";
    }
    // m.txt of the inner.zip inside left/outer.zip.
    std::string NestedMember()
    {
        return kvtest::ToolOutput("cd '" + Host("") + "' && unzip -p left/outer.zip inner.zip > again.zip && "
                                  "unzip -p again.zip m.txt");
    }
    // The name under the cursor of a panel.
    static std::string CursorName(PanelSide side)
    {
        const std::vector<std::string> names = Names(side);
        const int row = GetCursorIndex(side);
        return row >= 0 && row < static_cast<int>(names.size()) ? names[static_cast<size_t>(row)] : std::string();
    }
    // Waits (dispatching what comes) until every queued answer but the last `left` was used.
    void WaitForTheAnswers(size_t left = 0)
    {
        QDeadlineTimer deadline(20000);
        while (UnusedAnswers() > left && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }
    // 4 MB of random bytes: enough for the unpacking to be seen in its progress window.
    void WriteLarge(const std::string& rel)
    {
        Write(rel, "");
        kvtest::ToolOutput("head -c 4000000 /dev/urandom > '" + Host(rel) + "'");
    }
    // F5 on a member of the archive shown, the unpack dialog taken as it is, and Escape in the
    // progress window once it names what it unpacks; the "User abort!" box answered.
    void UnpackAndEscape(const std::string& member)
    {
        CursorTo(member);
        WatchProgressWindows(true);
        AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog
        AnswerNextDialog({Stroke(Qt::Key_Return)});   // "User abort!"
        Press(Qt::Key_F5);
        WaitForTheAnswers();
    }
    // The main form's close, as the program ends: its close query, which lets it close.
    void CloseTheProgram()
    {
        bool canClose = false;
        Korvane->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        Settle();
    }
    void Enter(const std::string& name)
    {
        CursorTo(name);
        Press(Qt::Key_Return);
    }
    // A look at the options dialog as it is up: the page it shows goes to pages (-1: none is up).
    static Stroke NoteOptionsPage(std::vector<int>& pages)
    {
        return Stroke::Do([&pages](QWidget*) {
            for (int i = Screen->FormCount() - 1; i >= 0; --i)
                if (auto* d = dynamic_cast<TDLGCONFIGALL*>(Screen->Forms(i))) {
                    pages.push_back(d->Notebook->PageIndex());
                    return;
                }
            pages.push_back(-1);
        });
    }
    // The program inside left/a.zip with the quick view (Ctrl+Q) showing one.txt, which it unpacked
    // into its own folder ("$q") of the archive temporary folder.
    void ShowAMemberInTheQuickView()
    {
        ASSERT_NO_FATAL_FAILURE(StartInsideATwoFileZip());
        CursorTo("two.txt");
        Press(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(QuickViewOpen());
        // The quick view follows the cursor once the arrow keys rest (timer 6).
        Press(Qt::Key_Up);
        ASSERT_TRUE(QTest::qWaitFor([] {
            AdvanceTickCount(500);
            return !TempCopies().empty();
        }, 5000)) << "the quick view unpacked one.txt";
        ASSERT_NE(TempCopies()[0].find("/$q/one.txt"), std::string::npos) << TempCopies()[0];
    }
    // Another program puts a new left/outer.zip in place while the program shows the inner ZIP:
    // its inner.zip holds m.txt and o.txt. inPlace: written over the old file (its inode stays),
    // else renamed over it. The new archive's bytes come back.
    std::string AnotherProgramReplacesTheOuterZip(bool inPlace)
    {
        Write("theirs/m.txt", "their member");
        Write("theirs/o.txt", "only theirs");
        Write("theirs2/keep.txt", "kept");
        Zip("theirs2/inner.zip", "theirs", {"m.txt", "o.txt"});
        Zip("theirs2/outer.zip", "theirs2", {"inner.zip", "keep.txt"});
        kvtest::ToolOutput(inPlace ? "cat '" + Host("theirs2/outer.zip") + "' > '" + Host("left/outer.zip") + "'"
                                   : "cp '" + Host("theirs2/outer.zip") + "' '" + Host("left/.new") + "' && mv '" +
                                         Host("left/.new") + "' '" + Host("left/outer.zip") + "'");
        return Read("left/outer.zip");
    }
    // The members of the inner.zip inside left/outer.zip.
    std::string NestedMembers()
    {
        return kvtest::ToolOutput("cd '" + Host("") + "' && unzip -p left/outer.zip inner.zip > again.zip && "
                                  "unzip -Z1 again.zip");
    }
};

TEST_F(ArchivePanel, F5UnpacksTheEntryUnderTheCursorAndF8DeletesOneFromTheArchive)
{
    ASSERT_NO_FATAL_FAILURE(StartInsideATwoFileZip());
    CursorTo("one.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog proposes the other folder
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F5 asked";
    EXPECT_EQ(Read("right/one.txt"), "1");
    CursorTo("two.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // Yes to the delete question
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F8 asked";
    EXPECT_EQ(Members("left/a.zip"), "one.txt\n");
    EXPECT_TRUE(Exists("right/one.txt")) << "the unpacked copy stays";
}

// F5 on a link member of a ZIP (as zip -y stores it) makes the link in the target folder with its
// text; F5 on one whose text is absolute is refused with the damaged-member box, and nothing is
// made.
TEST_F(ArchivePanel, F5OfALinkMemberMakesTheLinkInsideAndRefusesOneLeadingOut)
{
    Write("pack/one.txt", "1");
    Write("outside/secret.txt", "secret");
    ASSERT_EQ(::symlink("one.txt", Host("pack/l1").c_str()), 0);
    ASSERT_EQ(::symlink(Host("outside/secret.txt").c_str(), Host("pack/out").c_str()), 0);
    int status = -1;
    kvtest::ToolOutput("cd '" + Host("pack") + "' && zip -q -y '" + Host("left/a.zip") + "' one.txt l1 out", &status);
    ASSERT_EQ(status, 0);
    Start();
    Enter("a.zip");
    CursorTo("l1");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog proposes the other folder
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F5 asked";
    ASSERT_TRUE(std::filesystem::is_symlink(Host("right/l1")));
    EXPECT_EQ(std::filesystem::read_symlink(Host("right/l1")).string(), "one.txt");
    CursorTo("out");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the box that refuses the member
    Press(Qt::Key_F5);
    WaitForTheAnswers();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the refusal was shown";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Host("right/out"))));
    EXPECT_EQ(Read("outside/secret.txt"), "secret");
}

// F5 of a member onto a file of that name: the question names the member that would replace the
// file, not the archive, and Escape leaves the file as it was.
TEST_F(ArchivePanel, TheOverwriteQuestionOfAMemberNamesTheMember)
{
    Write("right/one.txt", "old");
    ASSERT_NO_FATAL_FAILURE(StartInsideATwoFileZip());
    CursorTo("one.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog
    AnswerNextDialog({Stroke(Qt::Key_Escape)});   // the overwrite question
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the unpack dialog and the overwrite question opened";
    ASSERT_EQ(seenDialogs.size(), 2u);
    std::string text;
    for (const SeenLabel& l : seenDialogs[1].labels)
        if (l.text.find("With file: ") != std::string::npos)
            text = l.text;
    EXPECT_NE(text.find("With file: c:\\left\\a.zip\\one.txt?"), std::string::npos) << text;
    EXPECT_EQ(Read("right/one.txt"), "old");
}

// The very first archive command, F5 (unpack) or F3 (view in the built-in viewer), opens the
// options at the packer page, once, before its own dialog, and the command goes on after it; the
// key is cleared, so the next command goes straight on.
TEST_F(ArchivePanel, TheFirstArchiveCommandOpensThePackerOptionsOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartInsideATwoFileZip());
    struct Command {
        const char* what;
        Qt::Key key;
        std::vector<Stroke> ownDialog;   // the answer to its own dialog; none: it has none
        std::function<bool(const std::string& name, size_t viewersBefore)> wentOn;
    };
    const Command commands[] = {
        {"F5 unpacks", Qt::Key_F5, {Stroke(Qt::Key_Return)},
         [this](const std::string& name, size_t) { return Read("right/" + name) == (name == "one.txt" ? "1" : "2"); }},
        {"F3 shows the member", Qt::Key_F3, {},
         [](const std::string&, size_t viewersBefore) { return ViewerWindowList.size() == viewersBefore + 1; }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        WritePrivateProfileString("Configuration", "FirstTimeZIP", "1", SettingsFilePath);
        std::vector<int> pages;
        for (const char* name : {"one.txt", "two.txt"}) {
            SCOPED_TRACE(name);
            const bool first = std::string(name) == "one.txt";
            const size_t viewers = ViewerWindowList.size();
            CursorTo(name);
            if (first)
                AnswerNextDialog({NoteOptionsPage(pages), Stroke(Qt::Key_Escape)});   // the options, closed
            if (!c.ownDialog.empty())
                AnswerNextDialog(c.ownDialog);
            AnswerNextDialog({Stroke(Qt::Key_Escape)});   // a dialog that should not come
            Press(c.key);
            EXPECT_EQ(UnusedAnswers(), 1u) << (first ? "the options, then the command" : "only the command");
            char key[16] = "";
            GetPrivateProfileString("Configuration", "FirstTimeZIP", "<absent>", key, sizeof key, SettingsFilePath);
            EXPECT_STREQ(key, "0");
            EXPECT_TRUE(c.wentOn(name, viewers)) << "the command went on";
            ForgetUnusedAnswers();
        }
        EXPECT_EQ(pages, std::vector<int>{PagePacker}) << "the options came once, at the packer page";
    }
}

// The program closed (Alt+X) while the quick view shows a member of the archive panel: the quick
// view's copy goes with it, and with it the archive temporary folder. When the session ends
// (WM_QUERYENDSESSION) the quick view's copy goes the same way.
TEST_F(ArchivePanel, ClosingTheProgramTakesTheQuickViewsCopyAlong)
{
    ASSERT_NO_FATAL_FAILURE(ShowAMemberInTheQuickView());
    // The test's process goes on after its main form closes.
    Application->MainForm = nullptr;
    Press(Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(Korvane, nullptr) << "Alt+X closed the program";
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(kvhost::HostPathOf(ArchiveTempDirName()).value_or("?")))
        << "the archive temporary folder went";
}

TEST_F(ArchivePanel, TheEndOfTheSessionTakesTheQuickViewsCopyAlong)
{
    ASSERT_NO_FATAL_FAILURE(ShowAMemberInTheQuickView());
    EXPECT_EQ(SendMessage(Korvane->Handle(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_FALSE(QuickViewOpen());
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
}

// Enter on the TAR inside a TGZ shows it from a copy in the archive temporary folder; the copy
// goes when the program ends, and with it the folder.
TEST_F(ArchivePanel, TheCopyOfAnArchiveEnteredInsideAnotherGoesWhenTheProgramEnds)
{
    Write("pack/inner/a.txt", "alpha");
    int status = -1;
    kvtest::ToolOutput("cd '" + world.home + "/pack' && tar czf ../left/t.tgz inner", &status);
    ASSERT_EQ(status, 0);
    Start();
    CursorTo("t.tgz");
    Press(Qt::Key_Return);
    CursorTo("t.tar");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "inner"), -1) << "the TAR inside is shown";
    auto copies = [this] {
        int n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(world.root + "/tmp"))
            n += e.path().filename() == "t.tar" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(copies(), 1) << "the TAR is read from a copy";
    CloseTheProgram();
    EXPECT_EQ(copies(), 0) << "the copy went with the program";
    EXPECT_FALSE(FsExists(ArchiveTempDirName().c_str())) << "and so did the emptied folder";
}

// A ZIP inside a ZIP, opened by Enter, is a watched copy: a member edited with F4 goes into the
// copy when the editor ends, and the copy goes into the outer ZIP when ".." leaves it; the panel
// shows the outer ZIP again with the cursor on the inner one, and no copy is left behind.
TEST_F(ArchivePanel, AZipInsideAZipEditedWithF4IsPackedBackIntoBoth)
{
    ASSERT_NO_FATAL_FAILURE(EditInsideTheInnerZip());
    AnswerNextDialog({Stroke::Click("Yes")});   // inner.zip has changed: repack it?
    Enter("..");
    WaitForTheAnswers();
    ASSERT_EQ(UnusedAnswers(), 0u) << "the changed inner ZIP was offered for packing";
    ASSERT_GE(answeredTexts.size(), 3u);
    EXPECT_NE(answeredTexts.back().find("inner.zip has changed"), std::string::npos) << answeredTexts.back();
    EXPECT_NE(answeredTexts.back().find("outer.zip"), std::string::npos) << answeredTexts.back();
    EXPECT_NE(RowOf(LeftPanel, "n.txt"), -1) << "the outer ZIP is shown again";
    EXPECT_EQ(CursorName(LeftPanel), "inner.zip");
    EXPECT_EQ(NestedMember(), "edited by hand");
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
}

// The program closes while the panel still shows the inner ZIP whose member was edited: the
// changed copy is offered for packing back and goes into the outer ZIP, and no copy is left.
TEST_F(ArchivePanel, ClosingTheProgramPacksTheChangedInnerZipBack)
{
    ASSERT_NO_FATAL_FAILURE(EditInsideTheInnerZip());
    AnswerNextDialog({Stroke::Click("Yes")});   // inner.zip has changed: repack it?
    CloseTheProgram();
    ASSERT_EQ(UnusedAnswers(), 0u) << "the changed inner ZIP was offered for packing";
    EXPECT_NE(answeredTexts.back().find("inner.zip has changed"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(NestedMember(), "edited by hand");
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
}

// Three deep (outer.zip holding mid.zip holding inner.zip): the innermost copy goes back first,
// into the copy of mid.zip, which then goes into outer.zip.
TEST_F(ArchivePanel, ClosingTheProgramPacksTheInnermostCopyBackFirst)
{
    Write("pack/m.txt", "member");
    std::filesystem::create_directories(Host("mid"));
    std::filesystem::create_directories(Host("inner"));
    ASSERT_NO_FATAL_FAILURE(Zip("mid/inner.zip", "pack", {"m.txt"}));
    ASSERT_NO_FATAL_FAILURE(Zip("inner/mid.zip", "mid", {"inner.zip"}));
    ASSERT_NO_FATAL_FAILURE(Zip("left/outer.zip", "inner", {"mid.zip"}));
    UseTheWritingEditor();
    Start();
    Enter("outer.zip");
    Enter("mid.zip");
    Enter("inner.zip");
    ASSERT_NO_FATAL_FAILURE(EditWithF4("m.txt"));
    AnswerNextDialog({Stroke::Click("Yes")});   // inner.zip has changed: repack it?
    AnswerNextDialog({Stroke::Click("Yes")});   // mid.zip has changed: repack it?
    CloseTheProgram();
    ASSERT_EQ(UnusedAnswers(), 0u) << "both copies were offered for packing";
    ASSERT_GE(answeredTexts.size(), 2u);
    EXPECT_NE(answeredTexts[answeredTexts.size() - 2].find("inner.zip has changed"), std::string::npos)
        << answeredTexts[answeredTexts.size() - 2];
    EXPECT_NE(answeredTexts.back().find("mid.zip has changed"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(kvtest::ToolOutput("cd '" + Host("") + "' && unzip -p left/outer.zip mid.zip > m1.zip && "
                                 "unzip -p m1.zip inner.zip > m2.zip && unzip -p m2.zip m.txt"),
              "edited by hand");
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
}

// When that packing back fails (the outer ZIP was damaged meanwhile, and the user still wants
// the copy in it), a box says so and the copy stays with the edit in it; the outer ZIP is left as
// it is.
TEST_F(ArchivePanel, ClosingTheProgramKeepsAnInnerZipThatCannotGoBack)
{
    ASSERT_NO_FATAL_FAILURE(EditInsideTheInnerZip());
    Write("left/outer.zip", "no archive any more");
    AnswerNextDialog({Stroke::Click("Yes")});     // outer.zip has been changed: repack anyway?
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the packing failed
    CloseTheProgram();
    ASSERT_EQ(UnusedAnswers(), 0u) << "the question and the failure's box came";
    ASSERT_GE(answeredTexts.size(), 2u);
    EXPECT_NE(answeredTexts[answeredTexts.size() - 2].find("changed by another program"), std::string::npos)
        << answeredTexts[answeredTexts.size() - 2];
    const std::vector<std::string> kept = TempCopies();
    ASSERT_EQ(kept.size(), 1u) << "the copy stays";
    EXPECT_EQ(kvtest::ToolOutput("unzip -p '" + kept[0] + "' m.txt"), "edited by hand");
    EXPECT_NE(answeredTexts.back().find("cannot change"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(Read("left/outer.zip"), "no archive any more");
}

// Another program replaces outer.zip while its inner.zip, edited, is shown from its copy. Leaving
// the inner ZIP (by ".." or by closing the program) does not pack the stale copy over the new
// archive unasked: a question says the archive was changed by another program, its default (No)
// leaves the new archive as it is, with their inner.zip, and keeps the edited copy.
struct ChangedOuterCase {
    const char* label;
    bool inPlace;       // the new archive written over the old file, else renamed over it
    bool byClosing;     // the program closes, else ".." leaves the inner ZIP
};

class ChangedOuterArchive : public ArchivePanel, public ::testing::WithParamInterface<ChangedOuterCase> {};

TEST_P(ChangedOuterArchive, IsNotOverwrittenUnasked)
{
    const ChangedOuterCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(EditInsideTheInnerZip());
    const std::string theirs = AnotherProgramReplacesTheOuterZip(c.inPlace);
    const size_t before = answeredTexts.size();
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // changed by another program: repack anyway?
    if (c.byClosing) {
        CloseTheProgram();
    } else {
        Enter("..");
        WaitForTheAnswers();
    }
    ASSERT_EQ(UnusedAnswers(), 0u) << "the user was asked";
    ASSERT_EQ(answeredTexts.size(), before + 1);
    EXPECT_NE(answeredTexts.back().find("changed by another program"), std::string::npos) << answeredTexts.back();
    EXPECT_NE(answeredTexts.back().find("outer.zip"), std::string::npos) << answeredTexts.back();
    EXPECT_TRUE(Read("left/outer.zip") == theirs) << "the new archive keeps every byte";
    EXPECT_EQ(NestedMembers(), "m.txt\no.txt\n");
    const std::vector<std::string> kept = TempCopies();
    ASSERT_EQ(kept.size(), 1u) << "the edited copy stays";
    EXPECT_EQ(kvtest::ToolOutput("unzip -p '" + kept[0] + "' m.txt"), "edited by hand");
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangedOuterArchive,
                         ::testing::Values(ChangedOuterCase{"RenamedOverLeftByDotDot", false, false},
                                           ChangedOuterCase{"WrittenInPlaceLeftByDotDot", true, false},
                                           ChangedOuterCase{"RenamedOverLeftByClosing", false, true}),
                         [](const ::testing::TestParamInfo<ChangedOuterCase>& info) {
                             return std::string(info.param.label);
                         });

// The same change, answered Yes: the user's copy goes into the new archive as asked.
TEST_F(ArchivePanel, AChangedOuterArchiveTakesTheCopyWhenTheUserSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(EditInsideTheInnerZip());
    AnotherProgramReplacesTheOuterZip(false);
    AnswerNextDialog({Stroke::Click("Yes")});   // changed by another program: repack anyway?
    Enter("..");
    WaitForTheAnswers();
    ASSERT_EQ(UnusedAnswers(), 0u) << "the user was asked";
    EXPECT_NE(answeredTexts.back().find("changed by another program"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(NestedMember(), "edited by hand");
    EXPECT_EQ(kvtest::ToolOutput("unzip -p '" + Host("left/outer.zip") + "' keep.txt"), "kept")
        << "the rest of the new archive stays";
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
}

// A TGZ lists its .tar; Enter opens the .tar from a copy, and ".." leads back to the TGZ's listing
// with the cursor on the .tar, then to the TGZ's folder with the cursor on the TGZ, never into
// the temporary folder; the copy is gone.
TEST_F(ArchivePanel, DotDotFromATgzsTarLeadsBackToTheTgzThenToItsFolder)
{
    Write("pack/x.txt", "x");
    kvtest::ToolOutput("cd '" + Host("pack") + "' && tar czf ../left/a.tgz x.txt");
    Start();
    Enter("a.tgz");
    ASSERT_NE(RowOf(LeftPanel, "a.tar"), -1) << "the TGZ lists its .tar";
    Enter("a.tar");
    ASSERT_NE(RowOf(LeftPanel, "x.txt"), -1) << "Enter opened the .tar";
    Enter("..");
    Settle();
    EXPECT_NE(RowOf(LeftPanel, "a.tar"), -1) << PanelPath(LeftPanel);
    EXPECT_EQ(CursorName(LeftPanel), "a.tar");
    EXPECT_EQ(TempCopies(), std::vector<std::string>{});
    Enter("..");
    Settle();
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
    EXPECT_EQ(CursorName(LeftPanel), "a.tgz");
}

// Ctrl+PgDn opens a member as an archive whatever its name: a ZIP named inner.dat.
TEST_F(ArchivePanel, CtrlPgDnOpensAMemberAsAnArchiveWhateverItsName)
{
    ASSERT_NO_FATAL_FAILURE(MakeNestedZip("inner.dat"));
    Start();
    Enter("outer.zip");
    CursorTo("inner.dat");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});   // a dialog that should not come
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 1u) << "no dialog came";
    ForgetUnusedAnswers();
    EXPECT_NE(RowOf(LeftPanel, "m.txt"), -1) << "the member is shown as an archive";
}

// Alt+Enter on a member shows the packed file's properties only, also with [Packer] ExpertMode
// set and also on a ZIP inside the ZIP: nothing is unpacked, run or opened.
TEST_F(ArchivePanel, AltEnterShowsThePackedFilesPropertiesAndNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(MakeNestedZip());
    WritePrivateProfileString("Packer", "ExpertMode", "1", SettingsFilePath);
    Start();
    Enter("outer.zip");
    for (const char* member : {"n.txt", "inner.zip"}) {
        SCOPED_TRACE(member);
        CursorTo(member);
        AnswerNextDialog({Stroke(Qt::Key_Escape)});
        Press(Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(UnusedAnswers(), 0u);
        ForgetUnusedAnswers();
        ASSERT_FALSE(answeredTitles.empty());
        EXPECT_EQ(answeredTitles.back(), "Properties of packed file");
        EXPECT_NE(RowOf(LeftPanel, "n.txt"), -1) << "the outer ZIP is still shown";
        EXPECT_EQ(TempCopies(), std::vector<std::string>{});
    }
}

// F5 of a member of 4 MB shows the progress window ("Unpack:", from the archive to the target)
// and Escape in it stops the unpacking: "User abort!", and no part of the member is left.
TEST_F(ArchivePanel, UnpackingShowsItsProgressAndEscapeStopsIt)
{
    WriteLarge("pack/big.bin");
    ASSERT_NO_FATAL_FAILURE(Zip("left/a.zip", "pack", {"big.bin"}));
    Start();
    Enter("a.zip");
    UnpackAndEscape("big.bin");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_FALSE(seenProgress.empty());
    EXPECT_EQ(seenProgress.back().action, "Unpack:");
    EXPECT_NE(seenProgress.back().text.find("a.zip"), std::string::npos) << seenProgress.back().text;
    EXPECT_NE(seenProgress.back().text.find("big.bin"), std::string::npos) << seenProgress.back().text;
    ASSERT_FALSE(answeredTexts.empty());
    EXPECT_NE(answeredTexts.back().find("User abort!"), std::string::npos) << answeredTexts.back();
    EXPECT_FALSE(Exists("right/big.bin"));
}

// The stop of an unpack ends with its window: a member of a ZIP inside the ZIP edited with F4
// afterwards goes back into both, though neither packing back has a window of its own.
TEST_F(ArchivePanel, AnEditAfterAStoppedUnpackIsPackedBack)
{
    WriteLarge("inner/big.bin");
    ASSERT_NO_FATAL_FAILURE(MakeNestedZip("inner.zip", {"big.bin"}));
    UseTheWritingEditor();
    Start();
    Enter("outer.zip");
    UnpackAndEscape("big.bin");
    ASSERT_FALSE(answeredTexts.empty());
    ASSERT_NE(answeredTexts.back().find("User abort!"), std::string::npos) << answeredTexts.back();
    WatchProgressWindows(false);

    Enter("inner.zip");
    CursorTo("m.txt");
    AnswerNextDialog({Stroke::Click("Yes")});     // edit a member of an archive?
    AnswerNextDialog({Stroke::Click("Yes")});     // m.txt has changed: repack it?
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // a box that should not come ("Pack aborted!")
    Press(Qt::Key_F4);
    WaitForTheAnswers(1);
    EXPECT_EQ(UnusedAnswers(), 1u) << answeredTexts.back();
    ForgetUnusedAnswers();
    AnswerNextDialog({Stroke::Click("Yes")});     // inner.zip has changed: repack it?
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // a box that should not come
    Enter("..");
    WaitForTheAnswers(1);
    EXPECT_EQ(UnusedAnswers(), 1u) << answeredTexts.back();
    ForgetUnusedAnswers();
    EXPECT_EQ(NestedMember(), "edited by hand");
}

}  // namespace
