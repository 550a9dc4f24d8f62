// The program's dialogs as the answerer of every operation's questions: each button of each box
// gives its answer, the boxes show the question's texts, and a run asking through the dialogs
// keeps the "for all" answers (a box comes up once). The boxes are answered by pressing their
// buttons as they come up.
#include <gtest/gtest.h>

#include <QTimer>
#include <deque>

#include "fileops_world.h"
#include "foundation/extmsg.h"
#include "foundation/inputdlg.h"
#include "panels/filedialogs.h"
#include "platform/win16/msgbox.h"

namespace {

// Puts a FileDialogs object through its questions with nobody at the screen and compares both what
// comes up and what is answered. Three hooks take the user's place, for modal forms, message boxes
// and the input line; they note each box in `shown` and take the reply from a queue. A test
// therefore fills the queues first, asks its question, then reads `shown`. Most tests look at the
// raw answers of the dialogs; one puts an EngineRun on top of them to see that a "for all" answer
// is remembered and not asked for again.
struct Shown {
    std::string text;
    std::string buttons;  // the captions of the box's buttons, ";" between them
};

// The hooks capture `this`, so they may live only from SetUp to TearDown. The queues are emptied
// from the front, one entry for each box that comes up, whatever test code triggered it.
class Dialogs : public fileops::World {
protected:
    void SetUp() override
    {
        World::SetUp();
        SetEngineQuestions(nullptr);
        // Called while the form is being shown, when its modal loop cannot yet take an answer. The
        // reply is therefore posted with a zero timer, which fires once control is back in the
        // event loop.
        SetModalShowHook([this](tTovinForm& shownForm) {
            auto* box = dynamic_cast<TExtMsgForm*>(&shownForm);
            // A form of another class fails the test but is still closed with result 2; left open
            // it would wait for ever, as nobody is there to press anything.
            if (box == nullptr) {
                ADD_FAILURE() << "another dialog came up";
                QTimer::singleShot(0, [&shownForm] { shownForm.ModalResult = 2; });
                return;
            }
            Shown s{box->TextField->Caption(), {}};
            // Slots of B may be null or hidden, and both are passed over, so the string lists just
            // what a user would see, in slot order. Tests compare it whole, accelerators included.
            for (TButton* b : box->B)
                if (b != nullptr && b->Visible())
                    s.buttons += (s.buttons.empty() ? "" : ";") + b->Caption();
            shown.push_back(s);
            // With the queue empty the box is closed and the test fails, so an unplanned question
            // shows up as a failure with its text instead of a hang.
            const int press = presses.empty() ? 2 : presses.front();
            if (!presses.empty())
                presses.pop_front();
            else
                ADD_FAILURE() << "unexpected box: " << s.text;
            QTimer::singleShot(0, [box, press] {
                // Codes from 101 on are slots of B counted from 0: 101 clicks B[0] and 108 clicks
                // B[7]. A smaller code ends the box with result 2 and no click, which is how the
                // tests close it without choosing.
                if (press < 101)
                    box->ModalResult = 2;
                else
                    box->B[press - 101]->Click();
            });
        });
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
            // The low four bits of a message box type hold its set of buttons; icon and default
            // button lie above them. A Yes/No box, whose set is 4, is thus noted as "type 4"
            // whatever its icon.
            shown.push_back({text, "type " + std::to_string(type & 0x0F)});
            // The value 2 equals IDCANCEL, so an unplanned box is cancelled after the failure is
            // noted.
            if (boxAnswers.empty()) {
                ADD_FAILURE() << "unexpected message box: " << text;
                return 2;
            }
            const int a = boxAnswers.front();
            boxAnswers.pop_front();
            return a;
        });
        // `text` goes both ways: it arrives with the proposed entry and leaves with the typed one.
        // It has to be noted in `shown` before it is overwritten, or the proposal would be lost.
        // Returning 1 accepts the entry; an empty queue returns 2, a cancelled entry.
        inputdlg::SetInputLineHook([this](const std::string& caption, const std::string& prompt, std::string& text,
                                          int) -> WORD {
            shown.push_back({caption + ": " + prompt + " " + text, "input"});
            if (typed.empty())
                return 2;
            text = typed.front();
            typed.pop_front();
            return 1;
        });
    }
    void TearDown() override
    {
        // All three hooks go before the world is torn down, since a box shown later would call
        // into a fixture that no longer exists.
        SetModalShowHook(nullptr);
        kvwin::SetMessageBoxHook(nullptr);
        inputdlg::SetInputLineHook(nullptr);
        World::TearDown();
    }

    FileDialogs dialogs;
    std::deque<int> presses;     // 101.. the button pressed in a choice box, 2 closed
    std::deque<int> boxAnswers;  // the ids a message box answers
    // Entries for the input line, handed out one for each time it comes up.
    std::deque<std::string> typed;
    // One list for all three hooks, so its order is the order on screen: a choice box followed by
    // a message box are entries 0 and 1.
    std::vector<Shown> shown;
};

// One fixed conflict for all overwrite tests; only the two permissions vary. The expected box
// texts below depend on these paths and sizes.
OverwriteQuestion Question(bool rename, bool append)
{
    OverwriteQuestion q;
    q.target = "C:\\dst\\a.txt";
    q.source = "C:\\src\\a.txt";
    // Both sizes have more than three digits so that the separators are tested too: they must
    // appear as 1,234 and 56,789.
    q.existingSize = 1234;
    q.newSize = 56789;
    q.existingTime = 0x5A210000;
    q.newTime = 0x5A220000;
    q.allowRename = rename;
    q.allowAppend = append;
    return q;
}

TEST_F(Dialogs, EveryButtonOfTheOverwriteBoxGivesItsAnswer)
{
    // The eight buttons in slot order, then closing the box, which must give the same answer as
    // the Cancel button in slot 104.
    const std::pair<int, OverwriteAnswer> rows[] = {
        {101, OverwriteAnswer::Overwrite},         {102, OverwriteAnswer::OverwriteAll},
        {103, OverwriteAnswer::Skip},              {104, OverwriteAnswer::Cancel},
        {105, OverwriteAnswer::OverwriteAllOlder}, {106, OverwriteAnswer::SkipAll},
        {107, OverwriteAnswer::Rename},            {108, OverwriteAnswer::Append},
        {2, OverwriteAnswer::Cancel},
    };
    // With the warning on, button 108 would bring up a message box, and no answer is queued for
    // one here.
    AppendWarning = false;
    for (const auto& [press, answer] : rows) {
        SCOPED_TRACE(press);
        presses = {press};
        EXPECT_EQ(dialogs.AskOverwrite(Question(true, true)), answer);
    }
    ASSERT_FALSE(shown.empty());
    // `shown` is not cleared between the rounds, so it ends with nine entries; all came from the
    // same question and the first stands for them.
    const Shown& box = shown.front();
    EXPECT_EQ(box.buttons, "&Overwrite;Overwrite &all;&Skip;&Cancel;Overwrite all ol&der;S&kip all;&Rename;A&ppend");
    // rfind with position 0 finds the text only at the very start, which makes this a "starts
    // with" check. It stops right after the size, so the date and time that may follow are not
    // tied to a format.
    EXPECT_EQ(box.text.rfind("Overwrite: C:\\dst\\a.txt\r          1,234 Byte, ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("\r\rWith file: C:\\src\\a.txt?\r          56,789 Byte, "), std::string::npos)
        << box.text;
}

TEST_F(Dialogs, TheOverwriteBoxOffersRenameAndAppendOnlyWhereAllowed)
{
    // 103 is Skip in both boxes: the optional buttons come last, so leaving them out does not
    // shift the codes of the first six.
    presses = {103, 103};
    EXPECT_EQ(dialogs.AskOverwrite(Question(false, false)), OverwriteAnswer::Skip);
    EXPECT_EQ(dialogs.AskOverwrite(Question(true, false)), OverwriteAnswer::Skip);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].buttons, "&Overwrite;Overwrite &all;&Skip;&Cancel;Overwrite all ol&der;S&kip all");
    EXPECT_EQ(shown[1].buttons, "&Overwrite;Overwrite &all;&Skip;&Cancel;Overwrite all ol&der;S&kip all;&Rename");
}

TEST_F(Dialogs, AnAppendTakenBackAtTheWarningAsksAgain)
{
    // The course of this one question: Append (108), warning answered No, the same box again,
    // Append once more, warning answered Yes. Only then does AskOverwrite return, so one call uses
    // up two presses and two message box answers.
    AppendWarning = true;
    presses = {108, 108};
    boxAnswers = {IDNO, IDYES};
    EXPECT_EQ(dialogs.AskOverwrite(Question(true, true)), OverwriteAnswer::Append);
    ASSERT_EQ(shown.size(), 4u) << "box, warning, box, warning";
    EXPECT_EQ(shown[1].text.rfind("WARNING: The resulting file may be unreadable", 0), 0u) << shown[1].text;
    // Both presses are gone, so the choice box really came back after the No.
    EXPECT_TRUE(presses.empty());
}

TEST_F(Dialogs, TheProtectedBoxesAndTheirAnswers)
{
    // `deleting` decides the first button, Delete or Overwrite, as well as the wording;
    // `directory` replaces the attribute text by the one about a folder that is not empty. Each
    // row's `text` is a fragment, as the box also names the file.
    struct Row {
        bool hidden, deleting, directory;
        const char* text;
        const char* buttons;
    } const rows[] = {
        {false, false, false, "is READ ONLY!\rDo you want to overwrite it anyway?", "&Overwrite;&All;&Skip;&Cancel"},
        {true, false, false, "HIDDEN or SYSTEM!\rDo you want to overwrite it anyway?", "&Overwrite;&All;&Skip;&Cancel"},
        {false, true, false, "is READ ONLY!\rDelete anyway?", "&Delete;&All;&Skip;&Cancel"},
        {true, true, false, "HIDDEN or SYSTEM!\rDelete anyway?", "&Delete;&All;&Skip;&Cancel"},
        {false, true, true, "is not empty!\rDo you want to delete it with all its files and subdirectories?",
         "&Delete;&All;&Skip;&Cancel"},
    };
    // All is expected as an answer of its own here, because the dialog itself remembers nothing.
    // Turning All into a plain Yes for later files is the work of the run.
    const std::pair<int, ProtectedAnswer> presses_[] = {{101, ProtectedAnswer::Yes},
                                                        {102, ProtectedAnswer::All},
                                                        {103, ProtectedAnswer::Skip},
                                                        {104, ProtectedAnswer::Cancel},
                                                        {2, ProtectedAnswer::Cancel}};
    for (const Row& r : rows) {
        for (const auto& [press, answer] : presses_) {
            SCOPED_TRACE(std::string(r.text) + " " + std::to_string(press));
            // Clearing for every press lets the size check below prove that one question shows one
            // box, not two.
            shown.clear();
            presses = {press};
            ProtectedQuestion q{"C:\\x.txt", r.hidden, r.deleting, r.directory};
            EXPECT_EQ(dialogs.AskProtected(q), answer);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].text.find(r.text), std::string::npos) << shown[0].text;
            EXPECT_NE(shown[0].text.find("C:\\x.txt"), std::string::npos) << shown[0].text;
            EXPECT_EQ(shown[0].buttons, r.buttons);
        }
    }
}

TEST_F(Dialogs, TheErrorBoxesAndTheirAnswers)
{
    // The problem selects the text and `choices` selects the buttons. A press code has a meaning
    // only together with the choices: 103 is Skip all in the first row, Abort in the second and
    // Rename in the fifth, so each row carries its own list of presses. Cancel buttons give Abort,
    // as does closing the box wherever a row tries it.
    struct Row {
        FileProblem problem;
        ErrorChoices choices;
        const char* text;
        const char* buttons;
        std::vector<std::pair<int, ErrorAnswer>> presses;
    } const rows[] = {
        {FileProblem::CannotRead, ErrorChoices::SkipRetrySkipAllAbort, "Error: Cannot read C:\\x.txt!",
         "&Skip;R&etry;S&kip all;&Abort",
         {{101, ErrorAnswer::Skip}, {102, ErrorAnswer::Retry}, {103, ErrorAnswer::SkipAll}, {104, ErrorAnswer::Abort},
          {2, ErrorAnswer::Abort}}},
        {FileProblem::CannotWrite, ErrorChoices::SkipRetryAbort,
         "Error: Cannot write C:\\x.txt!\r\rPlease remove the write protection!", "&Skip;R&etry;&Abort",
         {{101, ErrorAnswer::Skip}, {102, ErrorAnswer::Retry}, {103, ErrorAnswer::Abort}, {2, ErrorAnswer::Abort}}},
        {FileProblem::DiskFull, ErrorChoices::SkipCancel, "Disk is full!", "&Skip;&Cancel",
         {{101, ErrorAnswer::Skip}, {102, ErrorAnswer::Abort}, {2, ErrorAnswer::Abort}}},
        {FileProblem::AccessDenied, ErrorChoices::SkipRetryAbortRename, "Access denied on file\nC:\\x.txt!",
         "&Skip;R&etry;&Abort;&Rename",
         {{101, ErrorAnswer::Skip}, {102, ErrorAnswer::Retry}, {103, ErrorAnswer::Abort}, {104, ErrorAnswer::Rename}}},
        {FileProblem::AccessDenied, ErrorChoices::SkipCancelRename, "Access denied on file\nC:\\x.txt!",
         "&Skip;&Cancel;&Rename",
         {{101, ErrorAnswer::Skip}, {102, ErrorAnswer::Abort}, {103, ErrorAnswer::Rename}, {2, ErrorAnswer::Abort}}},
        {FileProblem::NotFound, ErrorChoices::SkipRetryAbort, "File C:\\x.txt not found!", "&Skip;R&etry;&Abort",
         {{101, ErrorAnswer::Skip}, {103, ErrorAnswer::Abort}}},
        {FileProblem::DirectoryNotDeleted, ErrorChoices::SkipCancel,
         "The directory\rC:\\x.txt\rcould not be deleted!", "&Skip;&Cancel",
         {{101, ErrorAnswer::Skip}, {102, ErrorAnswer::Abort}}},
    };
    for (const Row& r : rows) {
        for (const auto& [press, answer] : r.presses) {
            SCOPED_TRACE(std::string(r.text) + " " + std::to_string(press));
            shown.clear();
            presses = {press};
            EXPECT_EQ(dialogs.AskError({r.problem, "C:\\x.txt", r.choices}), answer);
            ASSERT_EQ(shown.size(), 1u);
            // Compared whole, unlike the overwrite and protected boxes, since these texts have no
            // varying part but the path.
            EXPECT_EQ(shown[0].text, r.text);
            EXPECT_EQ(shown[0].buttons, r.buttons);
        }
    }
}

TEST_F(Dialogs, MessageBoxQuestionsAndNotices)
{
    // One id for each of the seven calls below, in their order. These choices come up as message
    // boxes, not as choice boxes, so `presses` stays unused.
    boxAnswers = {IDRETRY, IDCANCEL, IDOK, IDCANCEL, IDOK, IDCANCEL, IDOK};
    EXPECT_EQ(dialogs.AskError({FileProblem::CannotMakeDirectory, "C:\\d", ErrorChoices::RetryCancel}),
              ErrorAnswer::Retry);
    EXPECT_EQ(dialogs.AskError({FileProblem::CannotMakeDirectory, "C:\\d", ErrorChoices::RetryCancel}),
              ErrorAnswer::Abort);
    // OK on a folder that could not be deleted means going on without it, hence Skip; Cancel ends
    // the operation.
    EXPECT_EQ(dialogs.AskError({FileProblem::DirectoryNotDeleted, "C:\\d", ErrorChoices::OkCancel}), ErrorAnswer::Skip);
    EXPECT_EQ(dialogs.AskError({FileProblem::DirectoryNotDeleted, "C:\\d", ErrorChoices::OkCancel}),
              ErrorAnswer::Abort);
    EXPECT_TRUE(dialogs.AskStop()) << "OK in \"User abort!\" stops";
    EXPECT_FALSE(dialogs.AskStop());
    // A notice returns nothing, but its box still takes the last IDOK from the queue and becomes
    // entry 6.
    dialogs.Report(MakeNotice(StandardNotice::CopyOntoSelf));
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].text, "Cannot create directory [C:\\d]!\rPlease remove the write protection!");
    EXPECT_EQ(shown[4].text, "User abort!");
    EXPECT_EQ(shown[6].text, "You cannot copy a file to itself!");
    EXPECT_TRUE(boxAnswers.empty());
}

TEST_F(Dialogs, TooLittleSpaceAsksYesNoSkip)
{
    // No and closing the box both stop the operation; only Skip leaves out the one file and lets
    // the rest go on.
    const std::pair<int, SpaceAnswer> rows[] = {
        {101, SpaceAnswer::Continue}, {102, SpaceAnswer::Stop}, {103, SpaceAnswer::Skip}, {2, SpaceAnswer::Stop}};
    for (const auto& [press, answer] : rows) {
        shown.clear();
        presses = {press};
        EXPECT_EQ(dialogs.AskSpace({"C:\\x", 10, 1}), answer);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Not enough free space on target drive, Continue?");
        EXPECT_EQ(shown[0].buttons, "Yes;No;Skip");
    }
}

// A run through the dialogs: the "all" answers are kept by the run, so each box comes up once,
// and Rename asks the new name in the rename box.
TEST_F(Dialogs, ARunKeepsTheAnswersForAll)
{
    SilentProgress silent;
    EngineRun run(silent, {}, dialogs);
    // Only one press is queued for two questions. If the run asked again, the form hook would find
    // the queue empty and fail the test. The dialog answers OverwriteAll, but the run passes on
    // Overwrite both times, so its callers need not know the "all" form.
    presses = {102};
    EXPECT_EQ(run.Overwrite(Question(true, false)), OverwriteAnswer::Overwrite);
    EXPECT_EQ(run.Overwrite(Question(true, false)), OverwriteAnswer::Overwrite);
    presses = {102};
    EXPECT_EQ(run.Protected("C:\\r1", true, false, false), ProtectedAnswer::Yes);
    EXPECT_EQ(run.Protected("C:\\r2", true, false, false), ProtectedAnswer::Yes);
    // In this set of choices 103 is Skip all. The second error concerns another file but the same
    // problem, and the kept answer covers it.
    presses = {103};
    EXPECT_EQ(run.Error({FileProblem::CannotRead, "C:\\a", ErrorChoices::SkipRetrySkipAllAbort}), ErrorAnswer::Skip);
    EXPECT_EQ(run.Error({FileProblem::CannotRead, "C:\\b", ErrorChoices::SkipRetrySkipAllAbort}), ErrorAnswer::Skip);
    EXPECT_EQ(shown.size(), 3u) << "one box for each kind";

    // A fresh run is needed: the first one holds "overwrite all" and would answer without showing
    // the box that offers Rename.
    EngineRun next(silent, {}, dialogs);
    presses = {107};
    typed = {"b.txt"};
    std::string renamed;
    EXPECT_EQ(next.Overwrite(Question(true, false), &renamed), OverwriteAnswer::Rename);
    // The user types a bare name; the run puts it in the folder of the target, C:\dst, not in that
    // of the source.
    EXPECT_EQ(renamed, "C:\\dst\\b.txt");
    // The three boxes from above are still in the list, so the overwrite box is entry 3 and the
    // input line entry 4.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4].text, "Rename: New name: a.txt");
}

}  // namespace

// The question boxes of the tools: Yes/No/Cancel with the question's caption, a Yes/No whose
// default is No, and a notice without a text that only beeps (no box).
TEST_F(Dialogs, ToolQuestionBoxesAndABeepAlone)
{
    std::vector<std::pair<std::string, UINT>> boxes;
    std::deque<int> answers = {IDYES, IDNO, IDCANCEL, IDNO};
    // Takes the place of the fixture's hook, because this test needs the caption and the full
    // type, including the default button bits that the fixture masks away. Nothing reaches `shown`
    // through it.
    kvwin::SetMessageBoxHook([&](HWND, const std::string&, const std::string& caption, UINT type) {
        boxes.emplace_back(caption, type);
        const int a = answers.front();
        answers.pop_front();
        return a;
    });
    ErrorQuestion erase(FileProblem::Other, "U:\\", ErrorChoices::YesNoCancel);
    erase.text = "Erase?";
    erase.caption = "Split";
    // Yes, No and Cancel come back as Skip, Retry and Abort. A caller using YesNoCancel has to
    // read the error answers in that sense.
    EXPECT_EQ(dialogs.AskError(erase), ErrorAnswer::Skip);
    EXPECT_EQ(dialogs.AskError(erase), ErrorAnswer::Retry);
    EXPECT_EQ(dialogs.AskError(erase), ErrorAnswer::Abort);
    Notice question{"Go on?", "x", NoticeIcon::Question, false};
    question.defaultNo = true;
    EXPECT_FALSE(dialogs.AskYesNo(question));
    dialogs.Report(Notice{{}, {}, NoticeIcon::None, true});
    // Three erase questions and one Yes/No make four; a box for the empty notice would be the
    // fifth.
    ASSERT_EQ(boxes.size(), 4u) << "a notice without a text shows no box";
    EXPECT_EQ(boxes[0].first, "Split");
    EXPECT_EQ(boxes[0].second & 0x0F, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(boxes[3].second & 0x0F, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes[3].second & MB_DEFBUTTON2, static_cast<UINT>(MB_DEFBUTTON2));
    EXPECT_TRUE(answers.empty());
}
