// The questions of the file operations as a user meets them in the window, answered by keys: F5
// onto a file that exists (each answer of the overwrite box, "all" for two files, a new name),
// F8 of a read-only file (each answer of the protected box, and none for Shift+F8 when the
// settings ask none), and a copy onto a full disk.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include "platform/win16/profile.h"
#include "realform.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

class FileQuestions : public RealFormTest {
protected:
    // The text of the seen dialog that has a label containing what, or "".
    std::string SeenText(const std::string& what) const
    {
        for (const SeenDialog& d : seenDialogs)
            for (const SeenLabel& l : d.labels)
                if (l.text.find(what) != std::string::npos)
                    return l.text;
        return {};
    }

    // F8 on the cursor's folder, Enter to the delete, not-empty and read-only questions; gives the
    // read-only question's text.
    std::string DeleteTreeAnsweringEveryQuestion()
    {
        AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Do you really want to delete ...?"
        AnswerNextDialog({Stroke(Qt::Key_Return)});  // "... is not empty!": Delete
        AnswerNextDialog({Stroke(Qt::Key_Return)});  // "... is READ ONLY!": Delete
        Press(Qt::Key_F8);
        EXPECT_EQ(UnusedAnswers(), 0u) << "the delete, not-empty and read-only questions opened";
        return SeenText("is READ ONLY!");
    }
};

TEST_F(FileQuestions, F5OntoAnExistingFileActsOnEachAnswer)
{
    struct Row {
        const char* name;
        std::vector<Stroke> answer;  // the keys in the overwrite box
        const char* left;            // right/a.txt afterwards
    };
    const Row rows[] = {
        {"Enter: overwrite", {Stroke(Qt::Key_Return)}, "new"},
        {"Alt+S: skip", {Stroke(Qt::Key_S, Qt::AltModifier)}, "old"},
        {"Escape: cancel", {Stroke(Qt::Key_Escape)}, "old"},
    };
    Write("left/a.txt", "new");
    Start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Write("right/a.txt", "old");
        seenDialogs.clear();
        CursorTo("a.txt");
        AnswerNextDialog({Stroke(Qt::Key_Return)});  // the copy dialog
        AnswerNextDialog(r.answer);
        Press(Qt::Key_F5);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the copy dialog and the overwrite question opened";
        EXPECT_NE(SeenText("Overwrite: "), "") << "the overwrite box was the second dialog";
        EXPECT_EQ(Read("right/a.txt"), r.left);
        EXPECT_EQ(Read("left/a.txt"), "new");
    }
}

TEST_F(FileQuestions, F5OverwriteAllAsksOnceForTwoFiles)
{
    Write("left/a.txt", "new a");
    Write("left/b.txt", "new b");
    Write("right/a.txt", "old a");
    Write("right/b.txt", "old b");
    Start();
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::AltModifier)});  // Overwrite &all
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(seenDialogs.size(), 2u) << "one overwrite question for both files";
    EXPECT_EQ(Read("right/a.txt"), "new a");
    EXPECT_EQ(Read("right/b.txt"), "new b");
    EXPECT_TRUE(SelectedNames(LeftPanel).empty()) << "the copied entries are deselected";
}

TEST_F(FileQuestions, F5RenameTakesTheTypedName)
{
    Write("left/a.txt", "new");
    Write("right/a.txt", "old");
    Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_R, Qt::AltModifier)});  // &Rename
    AnswerNextDialog({Stroke(Qt::Key_End), Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace),
                      Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace), "b.txt",
                      Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the copy dialog, the overwrite question and the rename box opened";
    EXPECT_EQ(Read("right/a.txt"), "old");
    EXPECT_EQ(Read("right/b.txt"), "new");
}

TEST_F(FileQuestions, F8OfAReadOnlyFileActsOnEachAnswer)
{
    struct Row {
        const char* name;
        std::vector<Stroke> answer;  // the keys in the protected box
        bool gone;
    };
    const Row rows[] = {
        {"Alt+S: skip", {Stroke(Qt::Key_S, Qt::AltModifier)}, false},
        {"Escape: cancel", {Stroke(Qt::Key_Escape)}, false},
        {"Enter: delete", {Stroke(Qt::Key_Return)}, true},
    };
    Write("left/ro.txt", "keep?");
    Start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::permissions(world.home + "/left/ro.txt", std::filesystem::perms::owner_read |
                                                                      std::filesystem::perms::group_read |
                                                                      std::filesystem::perms::others_read);
        seenDialogs.clear();
        CursorTo("ro.txt");
        AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Do you really want to delete ...?"
        AnswerNextDialog(r.answer);
        Press(Qt::Key_F8);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the delete question and the read-only question opened";
        EXPECT_NE(SeenText("is READ ONLY!"), "") << "the read-only box was asked";
        EXPECT_EQ(Exists("left/ro.txt"), !r.gone);
        EXPECT_EQ(RowOf(LeftPanel, "ro.txt") != -1, !r.gone) << "the panel shows what is there";
    }
}

TEST_F(FileQuestions, F8OfAFolderWithFilesAsksBeforeDeletingItsContents)
{
    Write("left/full/inner.txt", "inner");
    Start();
    CursorTo("full");
    AnswerNextDialog({Stroke(Qt::Key_Return)});                // "Do you really want to delete ...?"
    AnswerNextDialog({Stroke(Qt::Key_S, Qt::AltModifier)});  // "... is not empty!": Skip
    Press(Qt::Key_F8);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_NE(SeenText("is not empty!"), "");
    EXPECT_EQ(Read("left/full/inner.txt"), "inner") << "skipped";
    seenDialogs.clear();
    CursorTo("full");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // Delete
    Press(Qt::Key_F8);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(Exists("left/full"));
    EXPECT_EQ(RowOf(LeftPanel, "full"), -1);
}

// F8 of a folder whose large subfolder holds one read-only file among many: the read-only
// question comes for that file alone, and Enter deletes it with the rest.
TEST_F(FileQuestions, F8OfALargeTreeAsksOnlyAboutItsReadOnlyFile)
{
    for (int f = 0; f < 40; ++f)
        Write("left/tree/many/file" + std::to_string(f) + ".txt", "x");
    Write("left/tree/top.txt", "top");
    std::filesystem::permissions(world.home + "/left/tree/many/file17.txt", std::filesystem::perms::owner_read);
    Start();
    CursorTo("tree");
    const std::string readOnly = DeleteTreeAnsweringEveryQuestion();
    EXPECT_NE(readOnly, "");
    EXPECT_NE(readOnly.find("many\\file17.txt"), std::string::npos) << readOnly;
    EXPECT_FALSE(Exists("left/tree"));
    EXPECT_EQ(RowOf(LeftPanel, "tree"), -1);
}

// F8 of a folder of many subfolders, whose last one in the listing's order holds a read-only file:
// the folders after the first are read ahead while the delete works, and the question still comes
// for that file alone, named in its own folder.
TEST_F(FileQuestions, F8OfManyFoldersAsksAboutTheReadOnlyFileInTheLastOne)
{
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 5; ++f)
            Write("left/tree/d" + std::to_string(d) + "/file" + std::to_string(f) + ".txt", "x");
    std::string last;
    for (const auto& e : std::filesystem::directory_iterator(world.home + "/left/tree"))
        last = e.path().filename().string();
    std::filesystem::permissions(world.home + "/left/tree/" + last + "/file3.txt", std::filesystem::perms::owner_read);
    Start();
    CursorTo("tree");
    const std::string readOnly = DeleteTreeAnsweringEveryQuestion();
    EXPECT_NE(readOnly.find(last + "\\file3.txt"), std::string::npos) << readOnly;
    EXPECT_FALSE(Exists("left/tree"));
    EXPECT_EQ(RowOf(LeftPanel, "tree"), -1);
}

// Shift+F8 (the delete for good) of a folder with the read-only and hidden/system questions turned
// off in the settings: the read-only file goes without a question, and the same file under a name
// outside the folder keeps its read-only mode (the delete removes names and changes no file).
TEST_F(FileQuestions, ShiftF8WithTheProtectedQuestionsOffChangesNoFileThatStays)
{
    WritePrivateProfileString("Confirmation", "OverwriteReadonly", "0", SettingsFilePath);
    WritePrivateProfileString("Confirmation", "OverwriteHidSys", "0", SettingsFilePath);
    Write("left/tree/sub/a.txt", "a");
    Write("right/shared.txt", "shared");
    const std::string shared = world.home + "/right/shared.txt";
    std::filesystem::create_hard_link(shared, world.home + "/left/tree/sub/same.txt");
    std::filesystem::permissions(shared, std::filesystem::perms::owner_read);
    Start();
    CursorTo("tree");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Do you really want to delete ...?"
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "... is not empty!": Delete
    Press(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(SeenText("is READ ONLY!"), "");
    EXPECT_FALSE(Exists("left/tree"));
    EXPECT_EQ(std::filesystem::status(shared).permissions(), std::filesystem::perms::owner_read);
    EXPECT_EQ(Read("right/shared.txt"), "shared");
}

// Shift+F6 on two files with "Rename each file separately": each file's new name is asked in turn;
// Escape at a name ends the operation there.
TEST_F(FileQuestions, ShiftF6AsksEachNewNameInTurn)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Write("left/e.txt", "eta");
    Start();
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt", "e.txt"}));
    const std::vector<Stroke> clear = {Stroke(Qt::Key_End),       Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace),
                                       Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace)};
    AnswerNextDialog({Stroke(Qt::Key_Tab), Stroke(Qt::Key_Space), Stroke(Qt::Key_Return)});  // rename each: on
    std::vector<Stroke> first = clear, second = clear;
    first.insert(first.end(), {"c.txt", Stroke(Qt::Key_Return)});
    second.insert(second.end(), {"d.txt", Stroke(Qt::Key_Return)});
    AnswerNextDialog(first);
    AnswerNextDialog(second);
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the small move dialog and a name box for each file opened";
    EXPECT_EQ(Read("left/c.txt"), "alpha");
    EXPECT_EQ(Read("left/d.txt"), "beta");
    EXPECT_EQ(Read("left/e.txt"), "eta") << "Escape left the last one";
    EXPECT_FALSE(Exists("left/a.txt"));
    EXPECT_FALSE(Exists("left/b.txt"));
}

// A real full disk: a 1 MiB tmpfs mounted over the right panel's folder in this process's own
// mount namespace.
TEST_F(FileQuestions, ACopyOntoAFullDiskAsksAndLeavesNothing)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("kvtest", (world.home + "/right").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or a user namespace): " << std::strerror(errno);
    Write("left/big.bin", std::string(3 << 20, 'b'));
    Start();
    CursorTo("big.bin");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the copy dialog
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Disk is full!": Skip
    Press(Qt::Key_F5);
    std::vector<std::string> left;  // what the full disk holds after the copy
    for (const auto& e : std::filesystem::directory_iterator(world.home + "/right"))
        left.push_back(e.path().filename().string());
    ::umount2((world.home + "/right").c_str(), MNT_DETACH);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the copy dialog and the disk-full question opened";
    EXPECT_EQ(SeenText("Disk is full!"), "Disk is full!");
    EXPECT_TRUE(left.empty()) << "no part of the copy and no temporary file stay: " << left.size();
    EXPECT_EQ(Read("left/big.bin").size(), std::size_t(3) << 20) << "the source stays";
}

}  // namespace
