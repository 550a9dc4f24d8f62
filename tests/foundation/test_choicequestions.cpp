// The dialogs' choice box and input line behind the engine questions: the button pressed comes
// back as its index (rows counted on), a closed box as -1; the input line gives the typed text.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "foundation/enginequestions.h"
#include "foundation/extmsg.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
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

// The box of the next choice question: its text and button captions are noted, then the button
// at index press is pressed.
void PressInNextBox(int press, std::string& text, std::vector<std::string>& captions)
{
    SetModalShowHook([&text, &captions, press](tTovinForm& form) {
        auto& f = dynamic_cast<TExtMsgForm&>(form);
        text = f.TextField->Caption();
        captions.clear();
        for (TButton* b : f.B)
            if (b != nullptr && b->Visible())
                captions.push_back(b->Caption());
        QTimer::singleShot(0, [&f, press] { f.B[press]->Click(); });
    });
}

std::string WithShortPath(WORD number, const char* path)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(number), path);
    return text;
}

// The overwrite questions keep their texts, their buttons and Skip all: the protected target's
// box (read-only and hidden or system) and the file error box built by AddSkipAllButton.
TEST_F(ChoiceQuestions, OverwriteQuestionsKeepTheirTextsAndSkipAll)
{
    std::string buttons;
    AddSkipAllButton(buttons);
    EXPECT_EQ(buttons, "&Skip;R&etry\tS&kip all;&Abort");
    const std::vector<std::string> protectedButtons = {"&Overwrite", "&All", "&Skip", "&Cancel"};
    struct Row {
        const char* what;
        std::function<int()> ask;
        int press;
        std::string text;
        std::vector<std::string> captions;
        int answer;
    };
    DialogQuestions dialogs;
    const Row rows[] = {
        {"read-only", [] { return AskOverwriteProtected(0, "C:\\a.txt", false); }, 1, WithShortPath(82, "C:\\a.txt"),
         protectedButtons, 102},
        {"hidden or system", [] { return AskOverwriteProtected(0, "C:\\b.sys", true); }, 2,
         WithShortPath(83, "C:\\b.sys"), protectedButtons, 103},
        {"file error with Skip all",
         [&dialogs] {
             return static_cast<int>(dialogs.AskError({FileProblem::CannotRead, "C:\\c.txt", ErrorChoices::SkipRetrySkipAllAbort}));
         },
         2, WithShortPath(64, "C:\\c.txt"), {"&Skip", "R&etry", "S&kip all", "&Abort"},
         static_cast<int>(ErrorAnswer::SkipAll)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string text;
        std::vector<std::string> captions;
        PressInNextBox(r.press, text, captions);
        EXPECT_EQ(r.ask(), r.answer);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(captions, r.captions);
    }
}

// The Rename question: the input line titled "Rename" asks "New name:" with the target's name part;
// the typed name replaces the name part, the path after the root, or the whole target.
TEST_F(ChoiceQuestions, RenameTargetResolvesTheTypedName)
{
    struct Row {
        const char* typed;  // nullptr: Cancel
        bool ok;
        const char* target;
    };
    const Row rows[] = {
        {"new.txt", true, "C:\\dir\\new.txt"},
        {"\\x\\y.txt", true, "C:\\x\\y.txt"},
        {"D:\\z.txt", true, "D:\\z.txt"},
        {nullptr, false, "C:\\dir\\old.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed == nullptr ? "cancel" : r.typed);
        std::string caption, prompt, proposed;
        dialogtest::WhenShown<TSTDTREEDLG>([&, typed = r.typed](TSTDTREEDLG& d) {
            caption = d.Caption();
            prompt = d.TextField->Caption();
            proposed = d.InputLine->Text();
            if (typed != nullptr)
                d.InputLine->SetText(typed);
            (typed != nullptr ? d.OK : d.Cancel)->Click();
        });
        DialogQuestions dialogs;
        std::string target = "C:\\dir\\old.txt";
        EXPECT_EQ(AskRenameTarget(dialogs, 0, target, false), r.ok);
        EXPECT_EQ(target, r.target);
        EXPECT_EQ(caption, "Rename");
        EXPECT_EQ(prompt, LangStr(1182));
        EXPECT_EQ(proposed, "old.txt");
    }
}

}  // namespace
