// The help call: a missing help file is named in a box over the asking window; one that exists
// goes whole, as one argument and through no shell, to the desktop's application for its type.
#include "platform/win16/winhelp.h"
#include "platform/win16/msgbox.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/hostpath.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

struct Box {
    HWND owner;
    std::string text;
};

class WinHelpTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        kvtest::WorldTest::SetUp();
        home = TheWorld().Home();
        kvwin::SetMessageBoxHook([this](HWND owner, const std::string& text, const std::string&, UINT) {
            boxes.push_back({owner, text});
            return IDOK;
        });
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        kvtest::WorldTest::TearDown();
    }
    // A help file in C:\help; the program that "shows" it writes its arguments, one per line, to
    // C:\shown.txt (complete when it appears).
    std::string HelpFileWithViewer(const std::string& name)
    {
        fs::create_directories(home + "/help");
        const std::string host = home + "/help/" + name;
        std::ofstream(host) << "#!/bin/sh\ntouch \"$0.ran\"\n";
        const std::string viewer = home + "/view help";
        std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << home << "/shown.part'\n"
                              << "mv '" << home << "/shown.part' '" << home << "/shown.txt'\n";
        fs::permissions(viewer, fs::perms::owner_all);
        const std::string type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(host)).name().toStdString();
        fs::create_directories(home + "/.local/share/applications");
        std::ofstream(home + "/.local/share/applications/kv-help.desktop")
            << "[Desktop Entry]\nType=Application\nName=Help\nExec=\"" << viewer << "\" %f\n";
        fs::create_directories(home + "/.config");
        std::ofstream(home + "/.config/mimeapps.list") << "[Default Applications]\n" << type << "=kv-help.desktop;\n";
        return "C:\\help\\" + name;
    }
    std::vector<std::string> ShownArguments()
    {
        const std::string out = home + "/shown.txt";
        for (int i = 0; i < 400 && !fs::exists(out); ++i)
            usleep(25000);  // the viewer runs on its own; its file appears when it is done
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string home;
    std::vector<Box> boxes;
};

// A missing file, or a folder of that name: the box over the window names it, and the answer is
// FALSE, whatever the command asked.
TEST_F(WinHelpTest, AMissingHelpFileIsNamedInABoxOverTheWindow)
{
    fs::create_directories(home + "/folder.hlp");
    const struct {
        const char* file;
        UINT command;
    } cases[] = {
        {"C:\\prog\\KORVANE.HLP", HELP_CONTEXT},
        {"C:\\prog\\KORVANE.HLP", HELP_CONTENTS},
        {"C:\\folder.hlp", HELP_CONTEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        EXPECT_EQ(WinHelp(7, c.file, c.command, 420), FALSE);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, 7u);
        EXPECT_EQ(boxes[0].text, std::string("Cannot find the help file ") + c.file + ".");
    }
}

TEST_F(WinHelpTest, QuitDoesNothing)
{
    EXPECT_EQ(WinHelp(7, "C:\\prog\\KORVANE.HLP", HELP_QUIT, 0), TRUE);
    EXPECT_TRUE(boxes.empty());
}

// The viewer gets exactly the file's host path as its one argument; a help file that carries
// the executable bit opens as a document and never runs.
TEST_F(WinHelpTest, AHelpFileGoesWholeToTheDesktopViewer)
{
    const std::string file = HelpFileWithViewer("my help; $(x).hlp");
    const std::string host = home + "/help/my help; $(x).hlp";
    fs::permissions(host, fs::perms::owner_all);
    EXPECT_EQ(WinHelp(7, file.c_str(), HELP_CONTEXT, 420), TRUE);
    EXPECT_EQ(ShownArguments(), std::vector<std::string>{host});
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(host + ".ran"));
}

TEST_F(WinHelpTest, AHelpFileNothingShowsIsNamedInABox)
{
    fs::create_directories(home + "/help");
    std::ofstream(home + "/help/KORVANE.HLP") << "?_\x03";
    EXPECT_EQ(WinHelp(7, "C:\\help\\KORVANE.HLP", HELP_CONTENTS, 0), FALSE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No program on this system shows the help file C:\\help\\KORVANE.HLP.");
}

}  // namespace
