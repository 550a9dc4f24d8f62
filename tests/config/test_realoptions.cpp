// The options dialog as a user meets it: opened from the menu, by a key bound to its commands and
// from the pack dialog; a change applied shows on the running window at once.
#include <gtest/gtest.h>

#include "config/confall.h"
#include "foundation/layoutcfg.h"
#include "foundation/settings.h"
#include "mainwin/realform.h"
#include "platform/win16/profile.h"

namespace {

using realform::Stroke;

std::string Key(const char* section, const char* key)
{
    char value[300];
    GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
    return value;
}

// The options dialog that is up, found among the program's forms.
TDLGCONFIGALL* OpenOptions()
{
    for (int i = Screen->FormCount() - 1; i >= 0; --i)
        if (auto* d = dynamic_cast<TDLGCONFIGALL*>(Screen->Forms(i)))
            return d;
    return nullptr;
}

class Options : public RealFormTest {
protected:
    // Configuration > Options from the menu bar, with the keys a user presses.
    void OpenFromMenu()
    {
        Press(Qt::Key_O, Qt::AltModifier);
        Press(Qt::Key_Return);
    }
    // A step that notes which page the dialog shows.
    Stroke NotePage()
    {
        return Stroke::Do([this](QWidget*) {
            TDLGCONFIGALL* d = OpenOptions();
            shownPages.push_back(d != nullptr ? d->Notebook->PageIndex() : -1);
        });
    }
    std::vector<int> shownPages;
};

TEST_F(Options, TheMenuOpensTheLayoutPageAndOkHidesTheCommandLineAndKeyRow)
{
    Start();
    ASSERT_TRUE(Korvane->CmdLine->Visible());
    ASSERT_TRUE(Korvane->idbCopy->Visible());
    AnswerNextDialog({NotePage(), Stroke::Click("Show command line"), Stroke::Click("Show function key buttons"),
                      Stroke::Click("OK")});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
    EXPECT_EQ(shownPages, std::vector<int>{PageLayout});
    EXPECT_EQ(Key("Layout", "CmdLine"), "0");
    EXPECT_EQ(Key("Layout", "KeyButtons"), "0");
    EXPECT_EQ(Key("Layout", "ButtonBar"), "1");
    EXPECT_FALSE(Korvane->CmdLine->Visible()) << "the running window hides the command line";
    EXPECT_FALSE(Korvane->idbCopy->Visible()) << "and the function key row";
    // What is left fills the client area without overlapping.
    const TRect left = Korvane->LeftPanel->BoundsRect();
    const TRect bottom = Korvane->BottomPanel->BoundsRect();
    EXPECT_LE(left.bottom, Korvane->ClientHeight());
    if (Korvane->BottomPanel->Visible() && bottom.bottom > bottom.top)
        EXPECT_GE(bottom.top, left.bottom) << "the bottom row lies below the panels";
    // The settings come back unchanged at the next start.
    LoadLayoutSettings();
    EXPECT_EQ(LayoutFlags.CmdLine, 0);
    EXPECT_EQ(LayoutFlags.KeyButtons, 0);
}

}  // namespace
