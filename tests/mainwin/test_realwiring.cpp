// What the window's commands change besides the panels, with real keys: a renamed folder is
// renamed in the drive's tree file too, and a new folder inside an archive panel is made in the
// archive (ZIP) or refused (the other kinds), never beside the archive on the disk.
#include <gtest/gtest.h>

#include "realform.h"

namespace {

using realform::Stroke;

class Wiring : public RealFormTest {
protected:
    // The drive's tree file as lines.
    std::vector<std::string> TreeLines() const
    {
        std::vector<std::string> lines;
        std::string text = Read(".cache/korvane/treeinfo_C.kd");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    void WriteTree()
    {
        std::filesystem::create_directories(Host("left/old/deep"));
        Write(".cache/korvane/treeinfo_C.kd", "[left]\r\n[left\\old]\r\n[left\\old\\deep]\r\n[right]\r\n");
    }
};

using Lines = std::vector<std::string>;

// Shift+F6 in place and F6 with a new name in the same folder both rename the folder's lines and
// the lines below it.
TEST_F(Wiring, ARenamedFolderIsRenamedInTheTreeFile)
{
    WriteTree();
    TKORVANE& form = Start();
    CursorTo("old");
    Press(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_TRUE(form.W_InPlaceEdit->Widget()->isVisible()) << "the editor opened";
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("new");
    Press(Qt::Key_Return);
    ASSERT_TRUE(std::filesystem::is_directory(Host("left/new/deep")));
    EXPECT_EQ(TreeLines(), (Lines{"[left]", "[left\\new]", "[left\\new\\deep]", "[right]"}));

    CursorTo("new");
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), "c:\\left\\other", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F6);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the move dialog opened";
    ASSERT_TRUE(std::filesystem::is_directory(Host("left/other/deep")));
    EXPECT_EQ(TreeLines(), (Lines{"[left]", "[left\\other]", "[left\\other\\deep]", "[right]"}));
}

// F7 in a ZIP panel adds the folder to the archive (seen by unzip) and the panel shows it; on
// the disk beside the archive nothing is made.
TEST_F(Wiring, F7InAZipPanelMakesTheFolderInTheArchive)
{
    Write("pack/a.txt", "alpha");
    Write("pack/sub/b.txt", "beta");
    RunToolIn("pack", "zip -qr ../left/a.zip a.txt sub");
    Start();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "a.txt"), -1) << "the archive is shown";
    AnswerNextDialog({"made", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
    EXPECT_FALSE(Exists("left/made"));
    const std::string names = RunToolIn("left", "unzip -Z1 a.zip");
    EXPECT_NE(names.find("made/"), std::string::npos) << names;
    EXPECT_NE(RowOf(LeftPanel, "made"), -1) << "the panel shows it";
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "made")) << "the cursor is on it";

    // Inside a folder of the archive the new folder goes below that folder; the folder is listed
    // again as a folder, not as the flat list of a branch view.
    CursorTo("sub");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "sub\\b.txt"), -1) << "an archive's rows hold their paths inside it";
    AnswerNextDialog({"inner", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    EXPECT_NE(RunToolIn("left", "unzip -Z1 a.zip").find("sub/inner/"), std::string::npos);
    EXPECT_EQ(Names(LeftPanel), (Lines{"..", "sub\\inner", "sub\\b.txt"}));
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "sub\\inner"));

    // A name with "." or ".." parts is refused, not made as some other folder than the one typed
    // (the writer would drop the parts and make "sub/up").
    AnswerNextDialog({"..\\..\\up|a\\.\\b", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string after = RunToolIn("left", "unzip -Z1 a.zip");
    EXPECT_EQ(after.find("up/"), std::string::npos) << after;
    EXPECT_EQ(after.find("a/"), std::string::npos) << after;
    EXPECT_FALSE(Exists("up"));
    EXPECT_FALSE(Exists("left/up"));
    EXPECT_FALSE(Exists("left/inner"));
}

// In an archive of another kind F7 says it cannot be done there and asks for no name.
TEST_F(Wiring, F7InAnotherArchivePanelSaysItCannotBeDoneThere)
{
    Write("pack/a.txt", "alpha");
    RunToolIn("pack", "arj a -y ../left/a.arj a.txt >/dev/null");
    const std::string before = Read("left/a.arj");
    Start();
    CursorTo("a.arj");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "a.txt"), -1) << "the archive is shown";
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u) << "a message was shown";
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("cannot be used with packed files"), std::string::npos) << answeredTexts[0];
    EXPECT_EQ(Read("left/a.arj"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("left")), {}), 1) << "nothing made beside it";
}

}  // namespace
