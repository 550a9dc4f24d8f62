// Names a user types that would reach past what they name, with real keys: a rename in place
// moves the entry where the typed path says and never a folder below itself, F7 makes folders only where it was asked, a move onto the same
// file or onto a folder of the file's name never offers to overwrite, and a folder deleted in
// the tree view leaves the tree.
#include <gtest/gtest.h>

#include "realform.h"

#include "foundation/settings.h"
#include "platform/win16/profile.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

class TypedNames : public RealFormTest {
protected:
    // Everything below the world's home, as relative paths, sorted.
    NameList Tree() const
    {
        NameList all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(world.home)) {
            const std::string rel = std::filesystem::relative(e.path(), world.home).string();
            if (rel.rfind(".", 0) != 0)
                all.push_back(rel);
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    // No dialog that came up offered to overwrite (its caption or any of its labels).
    bool OfferedOverwrite() const
    {
        for (const SeenDialog& d : seenDialogs) {
            if (d.title.find("verwrite") != std::string::npos)
                return true;
            for (const SeenLabel& l : d.labels)
                if (l.text.find("verwrite") != std::string::npos || l.text.find("Byte") != std::string::npos)
                    return true;
        }
        return false;
    }
    bool SawText(const std::string& part) const
    {
        return std::any_of(answeredTexts.begin(), answeredTexts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
};

// Shift+F6 with a path moves the entry as the typed text says, relative to the panel's folder:
// ".." to the folder above under its own name, an absolute name there, a folder that exists
// takes it in, a mask renames it in place; a folder never goes below itself.
struct TypedMove {
    const char* name;
    const char* entry;
    const char* typed;
    const char* after;  // where the entry is afterwards (below the home folder)
};

class TypedMoves : public TypedNames, public ::testing::WithParamInterface<TypedMove> {};

TEST_P(TypedMoves, ShiftF6MovesTheEntryWhereTheTextSays)
{
    const TypedMove& c = GetParam();
    Write("left/f.txt", "mine");
    Write("left/dir/in.txt", "inside");
    std::filesystem::create_directories(Host("left/sub"));
    TKORVANE& form = Start();
    CursorTo(c.entry);
    Press(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_TRUE(form.W_InPlaceEdit->Widget()->isVisible()) << "the editor opened";
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(c.typed);
    const bool refused = std::string(c.after) == std::string("left/") + c.entry;
    const bool told = refused && std::string(c.typed) != ".";
    // An answer stands ready for a box, so that one that should not come ends the test.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(UnusedAnswers(), told ? 0u : 1u);
    ForgetUnusedAnswers();
    EXPECT_EQ(SawText("Invalid file name specified!"), told) << testing::PrintToString(answeredTexts);
    EXPECT_FALSE(form.W_InPlaceEdit->Widget()->isVisible());
    const bool dir = std::string(c.entry) == "dir";
    EXPECT_EQ(Read(std::string(c.after) + (dir ? "/in.txt" : "")), dir ? "inside" : "mine") << testing::PrintToString(Tree());
    if (!refused) {
        EXPECT_FALSE(Exists(std::string("left/") + c.entry));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedMoves,
    ::testing::Values(TypedMove{"DotDot", "f.txt", "..", "f.txt"},
                      TypedMove{"DotDotAndName", "f.txt", "..\\x.txt", "x.txt"},
                      TypedMove{"SlashesCount", "f.txt", "../x.txt", "x.txt"},
                      TypedMove{"IntoASubfolder", "f.txt", "sub\\x.txt", "left/sub/x.txt"},
                      TypedMove{"AFolderTakesIt", "f.txt", "sub", "left/sub/f.txt"},
                      TypedMove{"Absolute", "f.txt", "c:\\x.txt", "x.txt"},
                      TypedMove{"AbsoluteFolder", "f.txt", "c:\\right\\", "right/f.txt"},
                      TypedMove{"Mask", "f.txt", "*.bak", "left/f.bak"},
                      TypedMove{"DotStays", "f.txt", ".", "left/f.txt"},
                      TypedMove{"FolderUp", "dir", "..", "dir"},
                      TypedMove{"FolderNeverBelowItself", "dir", "dir\\x", "left/dir"}),
    [](const ::testing::TestParamInfo<TypedMove>& info) { return std::string(info.param.name); });

// A name that is taken asks as a move does; Esc leaves both files as they were.
TEST_F(TypedNames, ShiftF6OntoATakenNameAsks)
{
    Write("left/f.txt", "mine");
    Write("f.txt", "theirs");
    Start();
    CursorTo("f.txt");
    Press(Qt::Key_F6, Qt::ShiftModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("..");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u) << "a question came";
    EXPECT_TRUE(OfferedOverwrite());
    EXPECT_EQ(Read("left/f.txt"), "mine");
    EXPECT_EQ(Read("f.txt"), "theirs");
}

// F7 with "." or ".." parts makes nothing (one of them would lie outside the panel's folder);
// a nested name below the folder is still made.
TEST_F(TypedNames, F7RefusesANameWithDotParts)
{
    Start();
    const NameList before = Tree();
    for (const char* text : {"q\\..\\..\\x", "..\\up", "a\\.\\b", "./here", "c:\\left\\q\\..\\x"}) {
        SCOPED_TRACE(text);
        answeredTexts.clear();
        AnswerNextDialog({text, Stroke(Qt::Key_Return)});
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(Qt::Key_F7);
        EXPECT_EQ(UnusedAnswers(), 0u) << "the name was asked for and refused with a message";
        EXPECT_TRUE(SawText("Invalid file name specified!")) << testing::PrintToString(answeredTexts);
        EXPECT_EQ(Tree(), before);
    }
    AnswerNextDialog({"a\\b", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    EXPECT_TRUE(std::filesystem::is_directory(Host("left/a/b")));
}

// F6 of a file into its own folder reached through a link: the target is the file itself, so the
// user is told so and nothing is offered for overwriting; the file stays whole.
TEST_F(TypedNames, AMoveOntoTheSameFileThroughALinkIsRefused)
{
    Write("left/f1.txt", "precious");
    std::filesystem::create_directory_symlink(Host("left"), Host("al"));
    Start({"L=c:\\left", "R=c:\\al"});
    CursorTo("f1.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the move dialog, to c:\al
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the notice
    Press(Qt::Key_F6);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(SawText("You cannot copy a file to itself!")) << testing::PrintToString(answeredTexts);
    EXPECT_FALSE(OfferedOverwrite());
    EXPECT_EQ(Read("left/f1.txt"), "precious");
}

// F6 of a file onto a folder of the same name asks no overwrite question: the folder is never
// replaced; Skip leaves both as they were.
TEST_F(TypedNames, AMoveOntoAFolderOfTheFilesNameLeavesBoth)
{
    Write("left/f1.txt", "precious");
    Write("right/f1.txt/inside.txt", "kept");
    Start();
    CursorTo("f1.txt");
    // The move dialog, to every name in c:\right: the file's own name there is the folder.
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), "c:\\right\\*.*", Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_S, Qt::AltModifier)});  // the error box: Skip
    Press(Qt::Key_F6);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(OfferedOverwrite());
    EXPECT_EQ(Read("left/f1.txt"), "precious");
    EXPECT_EQ(Read("right/f1.txt/inside.txt"), "kept");
}

// A folder deleted in the tree view leaves the tree at once; the cursor's entry afterwards names
// a folder that exists.
TEST_F(TypedNames, AFolderDeletedInTheTreeViewLeavesTheTree)
{
    // A sibling before the deleted folder: the row above the cursor is not its parent.
    std::filesystem::create_directories(Host("top/alpha"));
    std::filesystem::create_directories(Host("top/gone/deeper"));
    std::filesystem::create_directories(Host("top/stays"));
    Start();
    ClickRow(RightPanel, 0);
    Press(Qt::Key_F8, Qt::ControlModifier);
    ASSERT_EQ(PanelState[RightPanel].ViewMode, vmTree);
    ClickRow(RightPanel, RowOf(RightPanel, "top"));
    Press(Qt::Key_Right);
    ASSERT_NE(RowOf(RightPanel, "top\\gone"), -1);
    ClickRow(RightPanel, RowOf(RightPanel, "top\\gone"));
    Press(Qt::Key_Right);
    ASSERT_NE(RowOf(RightPanel, "top\\gone\\deeper"), -1);
    ClickRow(RightPanel, RowOf(RightPanel, "top\\gone"));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // delete the selected directory?
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // it is not empty: delete
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_FALSE(Exists("top/gone"));
    ASSERT_TRUE(Exists("top/stays"));
    EXPECT_EQ(RowOf(RightPanel, "top\\gone"), -1) << "the deleted folder left the tree";
    EXPECT_EQ(RowOf(RightPanel, "top\\gone\\deeper"), -1);
    EXPECT_NE(RowOf(RightPanel, "top\\stays"), -1);
    const int cursor = PanelListCaretIndex(RightPanel);
    ASSERT_GE(cursor, 0);
    const std::string under = Names(RightPanel)[cursor];
    EXPECT_TRUE(under == "." || std::filesystem::is_directory(Host(under == "." ? "" : [&] {
                    std::string p = under;
                    std::replace(p.begin(), p.end(), '\\', '/');
                    return p;
                }()))) << under;
}

// Shift+F6 opens with the name selected, so that a name typed right away replaces it: the whole
// name, or with [Configuration] RenameSelOnlyName=1 a file's name before its last dot (the
// extension stays). A folder's name is selected whole either way.
struct TypedOver {
    const char* entry;
    bool nameOnly;
    const char* typed;
    const char* after;
};

TEST_F(TypedNames, ShiftF6RenamesToExactlyTheNameTypedOverTheShownOne)
{
    const TypedOver cases[] = {
        {"photo_1001.jpg", false, "renamed_one.jpg", "renamed_one.jpg"},
        {"photo_1001.jpg", true, "renamed_one", "renamed_one.jpg"},
        {"two.dots.txt", true, "one", "one.txt"},
        {"folder.d", true, "plain", "plain"},
    };
    for (const TypedOver& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.nameOnly ? " RenameSelOnlyName=1" : ""));
        std::filesystem::remove_all(Host("left"));
        if (std::string(c.entry) == "folder.d")
            std::filesystem::create_directories(Host("left/folder.d"));
        else
            Write(std::string("left/") + c.entry, "mine");
        WritePrivateProfileString("Configuration", "RenameSelOnlyName", c.nameOnly ? "1" : "0", SettingsFilePath);
        TKORVANE& form = Start();
        CursorTo(c.entry);
        Press(Qt::Key_F6, Qt::ShiftModifier);
        ASSERT_TRUE(form.W_InPlaceEdit->Widget()->isVisible()) << "the editor opened";
        Type(c.typed);
        Press(Qt::Key_Return);
        NameList left;
        for (const auto& e : std::filesystem::directory_iterator(Host("left")))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, NameList{c.after});
        EndProgram();
    }
}

}  // namespace
