// Help as a user asks for it: the Help menu's items, F1, and the Help buttons of dialogs, each
// with the mouse or the keys. The program ships no help file, so each one names the file it
// looked for (KORVANE.HLP in the program's folder) in a box over the asking window.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/startup.h"
#include "realform.h"

namespace {

using realform::Stroke;

class HelpByHand : public RealFormTest {
protected:
    // The main form active again, as the desktop makes it once a box over it has closed (the
    // offscreen platform leaves no window active then).
    void BackAtTheMainForm()
    {
        QWidget* top = Korvane->Widget()->window();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top, 5000));
        Settle();
    }
    std::string MissingFileText() const
    {
        return std::string("Cannot find the help file ") + HelpFilePath + ".";
    }
    // The one box answered, and that it named the help file.
    void ExpectTheBoxNamedTheHelpFile()
    {
        EXPECT_EQ(UnusedAnswers(), 0u);
        ASSERT_FALSE(answeredTexts.empty());
        const std::string& text = answeredTexts.back();
        EXPECT_NE(text.find(MissingFileText()), std::string::npos) << text;
        EXPECT_EQ(text.find("not implemented"), std::string::npos) << text;
    }
};

TEST_F(HelpByHand, TheHelpFileIsKorvaneHlpInTheProgramFolder)
{
    Start();
    const std::string path = HelpFilePath;
    ASSERT_GT(path.size(), std::string("KORVANE.HLP").size());
    EXPECT_EQ(path.substr(path.size() - 12), "\\KORVANE.HLP");
}

// Help > Index, Help > Keyboard and F1 in the panels.
TEST_F(HelpByHand, TheHelpMenuAndF1NameTheMissingHelpFile)
{
    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"Help > Index", [this] { ChooseMenuItem('H', "Index"); }},
        {"Help > Keyboard", [this] { ChooseMenuItem('H', "Keyboard"); }},
        {"F1", [this] { Press(Qt::Key_F1); }},
    };
    Start();
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        answeredTexts.clear();
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        w.ask();
        ExpectTheBoxNamedTheHelpFile();
        BackAtTheMainForm();
    }
}

// A mouse click on a dialog's Help button: the box comes over the dialog, which stays open
// until it is closed.
TEST_F(HelpByHand, ADialogsHelpButtonNamesTheMissingHelpFile)
{
    struct Dialog {
        const char* name;
        std::function<void()> open;
        const char* help;   // the Help button's caption
    };
    const Dialog dialogs[] = {
        {"Configuration > Options", [this] { ChooseMenuItem('O', "Options..."); }, "Help"},
        {"Configuration > Button Bar", [this] { ChooseMenuItem('O', "Button Bar..."); }, "Help"},
        {"Find files (Alt+F7)", [this] { Press(Qt::Key_F7, Qt::AltModifier); }, "Help"},
        {"Commands > System Information",
         [this] { ChooseMenuItem('C', "System Information..."); }, "Help"},
        {"Commands > CD Tree", [this] { ChooseMenuItem('C', "CD Tree..."); }, "Help"},
        {"Files > Change Attributes", [this] { ChooseMenuItem('F', "Change Attributes..."); }, "Help"},
        {"Files > Pack", [this] { ChooseMenuItem('F', "Pack..."); }, "Help"},
        {"Files > Encode File", [this] { ChooseMenuItem('F', "Encode File (MIME,UUE,XXE)..."); }, "Help"},
        {"Files > Associate With", [this] { ChooseMenuItem('F', "Associate With..."); }, "Help"},
        {"Net > FTP Connect", [this] { ChooseMenuItem('N', "FTP Connect..."); }, "Help"},
    };
    Write("left/a.txt");
    Start();
    CursorTo("a.txt");
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        answeredTexts.clear();
        answeredTitles.clear();
        AnswerNextDialog({Stroke::Click(d.help), Stroke(Qt::Key_Escape)});
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        d.open();
        ExpectTheBoxNamedTheHelpFile();
        EXPECT_EQ(answeredTitles.size(), 2u) << "the dialog, then the box over it";
        BackAtTheMainForm();
    }
}

}  // namespace
