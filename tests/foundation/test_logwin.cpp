// The log window: its line cap, the busy button, Esc and Alt+F4 while busy, the copied text.
#include <gtest/gtest.h>

#include <QWidget>

#include "foundation/logwin.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/keystate.h"
#include "platform/win16/user.h"
#include "texts_world.h"

namespace {

// Counts the calls, so a test can tell one abort from two.
struct Target : TLogAbortTarget {
    int aborts = 0;
    void Abort() override { ++aborts; }
};

class LogWindow : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        EnsureVclApplication();
    }
    void TearDown() override
    {
        // Closed while the target still exists, since the log was given a pointer to it.
        CloseProgressLog();
        TextsWorld::TearDown();
    }
    Target target;
};

TEST_F(LogWindow, KeepsAtMostAThousandLinesAndShowsTheEnd)
{
    OpenProgressLog(0, true, &target, "ftp");
    for (int i = 0; i < 1001; ++i)
        ProgressLogAddLine("line " + std::to_string(i));
    TListBox* list = ProgressLogForm->ListBox1;
    EXPECT_EQ(list->Count(), 901);
    EXPECT_EQ(list->Item(0), "line 100");
    EXPECT_GT(list->TopIndex(), 0);
    // Drawing must be on again after the lines were added, or the list would stay frozen.
    EXPECT_TRUE(list->RedrawOn());
    ProgressLogReplaceLine("last");
    EXPECT_EQ(list->Item(900), "last");
    ProgressLogDeleteLine();
    EXPECT_EQ(list->Count(), 900);
}

TEST_F(LogWindow, BusyButtonAbortsAndEscEndsBusy)
{
    OpenProgressLog(0, true, &target, "ftp");
    EXPECT_EQ(ProgressLogForm->Button1->Caption(), "Abort");
    // With false, the button calls the target but the log stays busy until something else ends it.
    ProgressLogSetAbortEnds(false);
    ProgressLogForm->Button1->Click();
    EXPECT_EQ(target.aborts, 1);
    EXPECT_EQ(ProgressLogForm->Button1->Caption(), "Abort") << "the abort does not end busy";
    WORD key = VK_ESCAPE;
    ProgressLogForm->FormKeyDown(ProgressLogForm, key, 0);
    // Esc calls the target a second time and then ends busy whatever the switch above says.
    EXPECT_EQ(target.aborts, 2);
    EXPECT_EQ(ProgressLogForm->Button1->Caption(), "Close") << "Esc always ends busy";
}

TEST_F(LogWindow, AltF4WhileBusyAbortsInsteadOfClosing)
{
    const HWND h = OpenProgressLog(0, true, &target, "ftp");
    EXPECT_TRUE(vcl::SystemMenuGrayed(h, SC_CLOSE));
    // Sent directly, because a grayed menu entry alone does not keep the command from arriving.
    SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_NE(ProgressLogForm, nullptr);
    EXPECT_EQ(target.aborts, 1);
    EXPECT_TRUE(ProgressLogForm->Visible());
}

TEST_F(LogWindow, CopiedSelectionIsCutTo255)
{
    OpenProgressLog(0, false, nullptr, "sfv");
    for (int i = 0; i < 5; ++i)
        ProgressLogAddLine(std::string(100, static_cast<char>('a' + i)));
    for (int i = 0; i < 5; ++i)
        ProgressLogForm->ListBox1->SetSelected(i, i != 1);
    const std::string text = ProgressLogSelectedText();
    // Four lines of 100 characters with their line ends are far more than 255. The first line end
    // sits at 100, and the c's follow it directly.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(100, 4), "\r\ncc");
}

TEST_F(LogWindow, RendersAtItsSize)
{
    OpenProgressLog(0, false, nullptr, "Progress");
    const QPixmap shot = ProgressLogForm->Widget()->grab();
    EXPECT_EQ(shot.width(), 427);
    EXPECT_EQ(shot.height(), 311);
}

}  // namespace
