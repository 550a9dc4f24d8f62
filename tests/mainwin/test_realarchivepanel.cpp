// An archive panel as a user meets it: Enter opens a ZIP, F5 unpacks the entry under the cursor
// into the other panel's folder and F8 deletes an entry from the archive, each after its dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/confall.h"
#include "foundation/fileio.h"
#include "foundation/mainprocs.h"
#include "platform/vcl/forms.h"
#include "platform/win16/profile.h"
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

// The very first archive command opens the options at the packer page, once, before its own
// dialog, and the command goes on after it; the key is cleared, so the next F5 goes straight to
// the unpack dialog.
TEST_F(ArchivePanel, TheFirstArchiveCommandOpensThePackerOptionsOnce)
{
    WritePrivateProfileString("Configuration", "FirstTimeZIP", "1", SettingsFilePath);
    ASSERT_NO_FATAL_FAILURE(StartInsideATwoFileZip());
    std::vector<int> pages;
    const Stroke notePage = Stroke::Do([&pages](QWidget*) {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* d = dynamic_cast<TDLGCONFIGALL*>(Screen->Forms(i))) {
                pages.push_back(d->Notebook->PageIndex());
                return;
            }
        pages.push_back(-1);
    });
    for (const char* name : {"one.txt", "two.txt"}) {
        SCOPED_TRACE(name);
        const bool first = std::string(name) == "one.txt";
        CursorTo(name);
        if (first)
            AnswerNextDialog({notePage, Stroke(Qt::Key_Escape)});   // the options, closed
        AnswerNextDialog({Stroke(Qt::Key_Return)});                  // the unpack dialog
        AnswerNextDialog({Stroke(Qt::Key_Escape)});                  // a dialog that should not come
        Press(Qt::Key_F5);
        EXPECT_EQ(UnusedAnswers(), 1u) << (first ? "the options, then the unpack dialog" : "only the unpack dialog");
        char key[16] = "";
        GetPrivateProfileString("Configuration", "FirstTimeZIP", "<absent>", key, sizeof key, SettingsFilePath);
        EXPECT_STREQ(key, "0");
        EXPECT_EQ(Read(std::string("right/") + name), first ? "1" : "2") << "the command went on";
        ForgetUnusedAnswers();
    }
    EXPECT_EQ(pages, std::vector<int>{PagePacker}) << "the options came once, at the packer page";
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
    bool canClose = false;
    Korvane->FormCloseQuery(canClose);
    ASSERT_TRUE(canClose);
    EXPECT_EQ(copies(), 0) << "the copy went with the program";
    EXPECT_FALSE(FsExists(ArchiveTempDirName().c_str())) << "and so did the emptied folder";
}

}  // namespace
