// The folders a delete or a move never takes, as a user meets them in the window: the tree view's
// root entry on C: (the home folder) and on Z: (a drive whose root is a folder of the test world),
// "." and ".." typed on the command line, a selection that holds [..], a drag of the root to the
// delete button and out of the program, F6 and Shift+F6 of the root, and F5/F6 of a folder into its
// own subfolder. Each case checks the disk afterwards: nothing but what the user meant is gone.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/mainport.h"
#include "panels/dragdrop.h"
#include "platform/host/hostpath.h"
#include "platform/win16/dropfiles.h"
#include "realform.h"

namespace {

using realform::Stroke;
using FileSet = std::set<std::string>;

class GuardedTargets : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        // Z: is a scratch folder of the test world, never the machine's "/".
        world.Build(fstest::kLong, "Z={root}/z\n");
        for (const char* d : {"/home/left", "/home/right", "/z"})
            std::filesystem::create_directories(world.root + d);
        ASSERT_EQ(kvhost::DriveRootHost('Z').value_or("/"), world.root + "/z") << "Z: is the world's own folder";
        Write("left/a/sub/deep.txt", "deep");
        Write("left/a/inside.txt", "inside");
        Write("left/f.txt", "f");
        Write("keep/sub/p.txt", "p");
        Write("right/r.txt", "r");
        WriteZ("zdir/zfile.txt", "z");
        WriteZ("ztop.txt", "top");
        before_ = Files();
    }

    void WriteZ(const std::string& rel, const std::string& content)
    {
        const std::filesystem::path p = world.root + "/z/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    // Every file and folder of the drives C: and Z: and of the trash, below the world's root.
    FileSet Files() const
    {
        FileSet files;
        for (const char* top : {"/home", "/z", "/data/Trash/files"}) {
            const std::filesystem::path base = world.root + top;
            if (!std::filesystem::exists(base))
                continue;
            for (const auto& e : std::filesystem::recursive_directory_iterator(base))
                files.insert(std::string(top) + "/" + std::filesystem::relative(e.path(), base).string());
        }
        return files;
    }
    // What went and what came since the test's start.
    std::string Changes() const
    {
        const FileSet now = Files();
        std::string out;
        for (const std::string& f : before_)
            if (!now.count(f))
                out += "gone " + f + "\n";
        for (const std::string& f : now)
            if (!before_.count(f))
                out += "new " + f + "\n";
        return out;
    }

    // The text of an answered message box that contains what, or "".
    std::string Answered(const std::string& what) const
    {
        for (const std::string& t : answeredTexts)
            if (t.find(what) != std::string::npos)
                return t;
        return {};
    }

    // The left panel in the tree view of the right panel's drive, the cursor on the root entry.
    void TreeRoot()
    {
        Press(Qt::Key_F8, Qt::ControlModifier);
        ASSERT_EQ(PanelState[LeftPanel].ViewMode, vmTree);
        Press(Qt::Key_Home);
        ASSERT_EQ(GetCursorIndex(LeftPanel), 0);
        ASSERT_EQ(Names(LeftPanel).at(0), ".\\.");
    }

    // The message that refuses the folder, answered with Enter; the text it showed.
    std::string RefusedBy(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(key, modifiers);
        EXPECT_EQ(UnusedAnswers(), 0u) << "a message came";
        return Answered("is a drive's root");
    }

    FileSet before_;
};

// Ctrl+F8, Home and a delete key on the root of C: (the home folder) and of Z:: one message that
// names the root; every file stays, nothing is in the trash.
TEST_F(GuardedTargets, TheTreeRootIsNeverDeleted)
{
    struct Row {
        const char* name;
        const char* other;  // the right panel's folder, whose drive the tree shows
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* shown;  // the folder the message names
    };
    const Row rows[] = {
        {"F8 on C:", "R=c:\\right", Qt::Key_F8, Qt::NoModifier, "C:\\"},
        {"Shift+F8 on C:", "R=c:\\right", Qt::Key_F8, Qt::ShiftModifier, "C:\\"},
        {"Del on C:", "R=c:\\right", Qt::Key_Delete, Qt::NoModifier, "C:\\"},
        {"Shift+Del on C:", "R=c:\\right", Qt::Key_Delete, Qt::ShiftModifier, "C:\\"},
        {"F8 on Z:", "R=z:\\zdir", Qt::Key_F8, Qt::NoModifier, "Z:\\"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Start({"L=c:\\left", r.other});
        TreeRoot();
        ASSERT_EQ(std::toupper(static_cast<unsigned char>(PanelPath(LeftPanel).at(0))), r.shown[0]) << PanelPath(LeftPanel);
        const std::string text = RefusedBy(r.key, r.modifiers);
        EXPECT_NE(text.find(std::string("\n") + r.shown + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(".\\."), std::string::npos) << "no dot name in the message: " << text;
        EXPECT_EQ(answeredTexts.size(), 1u) << "no delete question follows";
        EXPECT_EQ(Changes(), "");
        answeredTexts.clear();
        TearDown();
        SetUp();
    }
}

// F8 on a folder of the tree asks about its full path as the panel shows it; Escape keeps it.
TEST_F(GuardedTargets, TheTreeQuestionNamesTheFullPath)
{
    Start();
    TreeRoot();
    const int row = RowOf(LeftPanel, "keep");
    ASSERT_GT(row, 0);
    for (int i = 0; i < row; ++i)
        Press(Qt::Key_Down);
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_NE(Answered("Do you really want to delete the selected directory C:\\keep?"), "")
        << (answeredTexts.empty() ? std::string() : answeredTexts.back());
    EXPECT_EQ(Changes(), "");
}

// Shift+F10 on the tree's root and its menu's Delete (and Move...): the same message, nothing goes.
TEST_F(GuardedTargets, TheTreeRootFromTheContextMenuStays)
{
    Start();
    TreeRoot();
    for (const char* item : {"Delete", "Move..."}) {
        SCOPED_TRACE(item);
        answeredTexts.clear();
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        realform::ChooseWhenMenuIsUp(item, Qt::NoModifier, 100);
        Press(Qt::Key_F10, Qt::ShiftModifier);
        Settle();
        EXPECT_EQ(UnusedAnswers(), 0u) << "a message came";
        EXPECT_NE(Answered("is a drive's root").find("\nC:\\\n"), std::string::npos);
        EXPECT_EQ(answeredTexts.size(), 1u);
        EXPECT_EQ(Changes(), "");
    }
}

// F6 and Shift+F6 of the tree's root: refused before the target is asked for.
TEST_F(GuardedTargets, TheTreeRootIsNeverMovedOrRenamed)
{
    const std::pair<const char*, Qt::KeyboardModifiers> keys[] = {{"F6", Qt::NoModifier}, {"Shift+F6", Qt::ShiftModifier}};
    Start();
    TreeRoot();
    for (const auto& [name, modifiers] : keys) {
        SCOPED_TRACE(name);
        answeredTexts.clear();
        const std::string text = RefusedBy(Qt::Key_F6, modifiers);
        EXPECT_NE(text.find("\nC:\\\n"), std::string::npos) << text;
        EXPECT_EQ(answeredTexts.size(), 1u) << "no target dialog follows";
        EXPECT_EQ(Changes(), "");
    }
}

// F5 and F6 of the tree's root onto one of its subfolders, and of a folder into its own
// subfolder: refused before anything is written (F6 of the root before the target is asked for).
TEST_F(GuardedTargets, AFolderIsNeverCopiedOrMovedIntoItself)
{
    struct Row {
        const char* name;
        bool treeRoot;       // the tree's root, else the folder "a" of C:\left
        Qt::Key key;
        const char* target;  // typed into the copy dialog; nullptr: no dialog comes
        const char* said;    // what the refusal says
    };
    const Row rows[] = {
        {"F5 of the root to C:\\keep", true, Qt::Key_F5, "c:\\keep", "[here: C:\\]"},
        {"F6 of the root to C:\\keep", true, Qt::Key_F6, nullptr, "\nC:\\\n"},
        {"F5 of a into a\\sub", false, Qt::Key_F5, "c:\\left\\a\\sub", "[here: C:\\left\\a]"},
        {"F6 of a into a\\sub", false, Qt::Key_F6, "c:\\left\\a\\sub", "[here: C:\\left\\a]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Start();
        if (r.treeRoot)
            TreeRoot();
        else
            CursorTo("a");
        if (r.target != nullptr)
            AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), r.target, Stroke(Qt::Key_Return)});
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(r.key);
        EXPECT_EQ(UnusedAnswers(), 0u) << "the copy dialog and the refusal came";
        ASSERT_FALSE(answeredTexts.empty());
        EXPECT_NE(answeredTexts.back().find(r.said), std::string::npos) << answeredTexts.back();
        EXPECT_EQ(Changes(), "");
        answeredTexts.clear();
        TearDown();
        SetUp();
    }
}

// "rd ." and "rd .." typed on the command line of a panel in an empty folder: the folder shown
// (or the one above it) stays, and the message names it.
TEST_F(GuardedTargets, TypedDotAndDotDotAreNeverRemoved)
{
    std::filesystem::create_directories(world.home + "/e1/e2");
    before_ = Files();
    Start({"L=c:\\e1\\e2", "R=c:\\right"});
    const std::pair<const char*, const char*> rows[] = {{"rd .", "\nC:\\e1\\e2\n"}, {"rd ..", "\nC:\\e1\n"}};
    for (const auto& [typed, shown] : rows) {
        SCOPED_TRACE(typed);
        answeredTexts.clear();
        Type(typed);
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(Qt::Key_Return);
        EXPECT_EQ(UnusedAnswers(), 0u) << "a message came";
        EXPECT_NE(Answered("is a drive's root").find(shown), std::string::npos) << Answered("is a drive's root");
        EXPECT_EQ(Changes(), "");
        EXPECT_TRUE(Exists("e1/e2"));
    }
}

// A selection that holds [..] and a file: F8 deletes the file and nothing else; [..] alone says
// that nothing is selected.
TEST_F(GuardedTargets, ASelectionHoldingDotDotDeletesOnlyWhatWasMeant)
{
    Start();
    ASSERT_EQ(Names(LeftPanel).at(0), "..");
    CursorTo("..");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "No files selected!"
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Changes(), "");
    ClickRow(LeftPanel, 0, Qt::ControlModifier);
    ClickRow(LeftPanel, RowOf(LeftPanel, "f.txt"), Qt::ControlModifier);
    ASSERT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"..", "f.txt"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Do you really want to delete ...?"
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Changes(), "gone /home/left/f.txt\nnew /data/Trash/files/f.txt\n") << "f.txt went to the trash";
}

// The tree's root dragged onto the delete button: refused with the message; dragged out of the
// program, it is not handed to the desktop (whose trash would take it).
TEST_F(GuardedTargets, TheTreeRootDraggedToTheTrashStays)
{
    static int handed = 0;
    handed = 0;
    kvwin::SetUriListDragHook([](HWND, const std::string&) {
        ++handed;
        return true;
    });
    TKORVANE& form = Start();
    TreeRoot();
    const TPoint p = form.idbDelete->ClientToScreen(TPoint{form.idbDelete->Width() / 2, form.idbDelete->Height() / 2});
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, POINT{p.x, p.y}, 0});
    kvwin::PushDragInput({kvwin::DragInput::LeftUp, POINT{p.x, p.y}, 0});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ASSERT_TRUE(MainFormPort().runDragLoop);
    MainFormPort().runDragLoop(LeftPanel);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_NE(Answered("is a drive's root").find("\nC:\\\n"), std::string::npos);
    EXPECT_EQ(Changes(), "");

    Press(Qt::Key_Home);
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, POINT{-5000, -5000}, 0});
    kvwin::PushDragInput({kvwin::DragInput::LeftUp, POINT{-5000, -5000}, 0});
    MainFormPort().runDragLoop(LeftPanel);
    Settle();
    EXPECT_EQ(handed, 0) << "the root never leaves the program";
    EXPECT_EQ(Changes(), "");
    kvwin::SetUriListDragHook(nullptr);
}

}  // namespace
