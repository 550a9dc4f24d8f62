// Packing into an archive that already holds the names, as a user does it: a click and a
// Ctrl+click select, Alt+F5 packs, and each overwrite question is answered by its key.
#include <gtest/gtest.h>

#include "realform.h"
#include "toolrun.h"

namespace {

using realform::Stroke;

// Alt+F5 packs the selection into an archive that already holds its names: the overwrite question
// comes for each name and every answer is kept; what was packed is no longer selected.
class PackOverExisting : public RealFormTest {
protected:
    std::string Entry(const std::string& name)
    {
        return kvtest::ToolOutput("unzip -p '" + world.home + "/right/left.zip' " + name);
    }
    // Both files selected with a click and a Ctrl+click, then Alt+F5 with the proposed archive.
    void PackBoth(std::vector<std::vector<Stroke>> answers)
    {
        ClickRow(LeftPanel, RowOf(LeftPanel, "a.txt"));
        ClickRow(LeftPanel, RowOf(LeftPanel, "b.txt"), Qt::ControlModifier);
        ASSERT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt", "b.txt"}));
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        for (auto& a : answers)
            AnswerNextDialog(std::move(a));
        Press(Qt::Key_F5, Qt::AltModifier);
        EXPECT_EQ(UnusedAnswers(), 0u) << "every question came";
    }
};

TEST_F(PackOverExisting, EveryAnswerOfTheOverwriteQuestionIsKept)
{
    struct Row {
        const char* note;
        std::vector<std::vector<Stroke>> answers;
        const char* a;   // the entries' data afterwards
        const char* b;
        bool deselected;
    };
    // The question's buttons by their underlined letters.
    const Stroke yes(Qt::Key_O), all(Qt::Key_A), no(Qt::Key_S), skipAll(Qt::Key_K), cancel(Qt::Key_C);
    const std::vector<Row> rows = {
        {"overwrite each", {{yes}, {yes}}, "new a", "new b", true},
        {"overwrite all", {{all}}, "new a", "new b", true},
        {"skip each", {{no}, {no}}, "old a", "old b", true},
        {"skip all", {{skipAll}}, "old a", "old b", true},
        {"overwrite the first, skip the second", {{yes}, {no}}, "new a", "old b", true},
        {"cancel", {{cancel}}, "old a", "old b", false},
    };
    Write("left/a.txt", "old a");
    Write("left/b.txt", "old b");
    Start();
    PackBoth({});
    ASSERT_EQ(Entry("a.txt"), "old a");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        std::filesystem::copy_file(world.home + "/right/left.zip", world.home + "/old.zip",
                                   std::filesystem::copy_options::overwrite_existing);
        Write("left/a.txt", "new a");
        Write("left/b.txt", "new b");
        PackBoth(r.answers);
        EXPECT_EQ(Entry("a.txt"), r.a);
        EXPECT_EQ(Entry("b.txt"), r.b);
        EXPECT_EQ(SelectedNames(LeftPanel).empty(), r.deselected);
        // The next row starts from the old archive and nothing selected.
        std::filesystem::copy_file(world.home + "/old.zip", world.home + "/right/left.zip",
                                   std::filesystem::copy_options::overwrite_existing);
        Write("left/a.txt", "old a");
        Write("left/b.txt", "old b");
        if (!SelectedNames(LeftPanel).empty()) {
            ClickRow(LeftPanel, RowOf(LeftPanel, "a.txt"), Qt::ControlModifier);
            ClickRow(LeftPanel, RowOf(LeftPanel, "b.txt"), Qt::ControlModifier);
        }
    }
}

}  // namespace
