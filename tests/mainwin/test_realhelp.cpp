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
        std::function<void(HelpByHand&)> ask;
    };
    const Way ways[] = {
        {"Help > Index", [](HelpByHand& t) { t.ChooseMenuItem('H', "Index"); }},
        {"Help > Keyboard", [](HelpByHand& t) { t.ChooseMenuItem('H', "Keyboard"); }},
        {"F1", [](HelpByHand& t) { t.Press(Qt::Key_F1); }},
    };
    Start();
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        answeredTexts.clear();
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        w.ask(*this);
        ExpectTheBoxNamedTheHelpFile();
    }
}

// A mouse click on a dialog's Help button: the box comes over the dialog, which stays open
// until it is closed.
TEST_F(HelpByHand, ADialogsHelpButtonNamesTheMissingHelpFile)
{
    struct Dialog {
        const char* name;
        std::function<void(HelpByHand&)> open;
        const char* help;   // the Help button's caption
    };
    const Dialog dialogs[] = {
        {"Configuration > Options", [](HelpByHand& t) { t.ChooseMenuItem('O', "Options..."); }, "Help"},
        {"Find files (Alt+F7)", [](HelpByHand& t) { t.Press(Qt::Key_F7, Qt::AltModifier); }, "Help"},
        {"Commands > System Information",
         [](HelpByHand& t) { t.ChooseMenuItem('C', "System Information..."); }, "Help"},
        {"Commands > CD Tree", [](HelpByHand& t) { t.ChooseMenuItem('C', "CD Tree..."); }, "Help"},
    };
    Start();
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        answeredTexts.clear();
        answeredTitles.clear();
        AnswerNextDialog({Stroke::Click(d.help), Stroke(Qt::Key_Escape)});
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        d.open(*this);
        ExpectTheBoxNamedTheHelpFile();
        EXPECT_EQ(answeredTitles.size(), 2u) << "the dialog, then the box over it";
    }
}

}  // namespace
