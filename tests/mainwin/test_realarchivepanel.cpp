// An archive panel as a user meets it: Enter opens a ZIP, F5 unpacks the entry under the cursor
// into the other panel's folder and F8 deletes an entry from the archive, each after its dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    std::string Members(const std::string& archive)
    {
        return kvtest::ToolOutput("unzip -Z1 '" + world.home + "/" + archive + "'");
    }
};

TEST_F(ArchivePanel, F5UnpacksTheEntryUnderTheCursorAndF8DeletesOneFromTheArchive)
{
    Write("pack/one.txt", "1");
    Write("pack/two.txt", "2");
    Zip("left/a.zip", "pack", {"one.txt", "two.txt"});
    Start();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "one.txt"), -1) << "Enter opened the archive";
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

}  // namespace
