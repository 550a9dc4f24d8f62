// The dialogs' choice box and input line behind the engine questions: the button pressed comes
// back as its index (rows counted on), a closed box as -1; the input line gives the typed text.
#include <gtest/gtest.h>

#include <QTimer>

#include "dialog_driver.h"
#include "foundation/enginequestions.h"
#include "foundation/extmsg.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/keystate.h"
#include "texts_world.h"

namespace {

class ChoiceQuestions : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        EnsureVclApplication();
    }
    void TearDown() override
    {
        SetModalShowHook(nullptr);
        TextsWorld::TearDown();
    }
};

TEST_F(ChoiceQuestions, TheButtonPressedIsItsIndex)
{
    const std::string buttons = "&Overwrite;Overwrite &all;&Skip\t&Cancel;S&kip all;&Rename\tResume;Resume all";
    for (int press : {0, 4, 7, -1}) {
        SCOPED_TRACE(press);
        std::string caption;
        SetModalShowHook([&](tTovinForm& form) {
            auto& f = dynamic_cast<TExtMsgForm&>(form);
            caption = f.Caption();
            QTimer::singleShot(0, [&f, press] {
                if (press < 0) {
                    WORD key = VK_ESCAPE;
                    f.FormKeyDown(&f, key, 0);
                } else {
                    f.B[press]->Click();
                }
            });
        });
        DialogQuestions dialogs;
        ChoiceQuestion q;
        q.text = "Target already exists:\rC:\\a\rDo you want to overwrite it?";
        q.caption = "ftp";
        q.buttons = buttons;
        EXPECT_EQ(dialogs.AskChoice(q), press);
        EXPECT_EQ(caption, "ftp");
    }
}

TEST_F(ChoiceQuestions, TheInputLineGivesTheTypedText)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        dialogtest::WhenShown<TSTDTREEDLG>([ok](TSTDTREEDLG& d) {
            EXPECT_EQ(d.Caption(), "ftp");
            EXPECT_EQ(d.TextField->Caption(), "User name:");
            d.InputLine->SetText("mary");
            (ok ? d.OK : d.Cancel)->Click();
        });
        DialogQuestions dialogs;
        TextQuestion q;
        q.caption = "ftp";
        q.prompt = "User name:";
        std::string text = "anonymous";
        EXPECT_EQ(dialogs.AskText(q, text), ok);
        EXPECT_EQ(text, ok ? "mary" : "anonymous");
    }
}

}  // namespace
