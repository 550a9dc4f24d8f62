// The input line and the combo input driven as a user would: texts set, buttons pressed, Esc and
// the close box; the results and the texts handed back, the histories, the saved-search list,
// over-long texts refused instead of cut, and each form rendered at its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/inputdlg.h"
#include "dialog_driver.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/panelstate.h"
#include "foundation/settings.h"
#include "panels/panelservices.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/keystate.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "texts_world.h"
#include "tools/findfiledlg.h"
#include "tools/findfilescmd.h"

namespace {

// Fixture for both dialogs. The dialogs are modal: a call such as InputLineDialogPlain returns
// only when its form has closed. Each test therefore registers its action with WhenShown first and
// makes the blocking call afterwards, and the action has to end the dialog itself, or the call
// would not come back.
class InputDialogs : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        kvhost::ReloadHostState();   // drive C: is this test's home
        EnsureVclApplication();
    }
    void TearDown() override
    {
        // The hook goes first, since an action left in it could refer to locals of a test that has
        // ended. The base class, set up first, is taken down last.
        SetModalShowHook(nullptr);
        ResetMainFormPort();
        ResetPanelState();
        FreeLanguageFile();
        TextsWorld::TearDown();
    }
    template <class Form>
    static void WhenShown(std::function<void(Form&)> action) { dialogtest::WhenShown<Form>(action); }
    static void PressKey(TWinControl* c, int qtKey) { dialogtest::PressKey(c, qtKey); }
};

// ---- the input line ----

struct LineRow {
    // One way to leave the input line: act runs inside the shown dialog, result is what the call
    // returns (1 for OK, 2 for Cancel), and text is what the caller's string holds afterwards,
    // having started as "old".
    const char* name;
    std::function<void(TSTDTREEDLG&)> act;
    WORD result;
    const char* text;
};

TEST_F(InputDialogs, InputLineResultsAndText)
{
    // The Cancel and Esc rows type "lost" before leaving, so finding "old" afterwards proves that
    // an abandoned edit does not reach the caller's string.
    const LineRow rows[] = {
        {"OK", [](TSTDTREEDLG& d) { d.InputLine->SetText("new.txt"); d.OK->Click(); }, 1, "new.txt"},
        {"Enter", [](TSTDTREEDLG& d) { d.InputLine->SetText("typed"); PressKey(d.InputLine, Qt::Key_Return); }, 1, "typed"},
        {"Cancel", [](TSTDTREEDLG& d) { d.InputLine->SetText("lost"); d.Cancel->Click(); }, 2, "old"},
        {"Esc", [](TSTDTREEDLG& d) { d.InputLine->SetText("lost"); PressKey(d.InputLine, Qt::Key_Escape); }, 2, "old"},
        {"close box", [](TSTDTREEDLG& d) { SendMessage(d.Handle(), WM_CLOSE, 0, 0); }, 2, "old"},
    };
    for (const LineRow& r : rows) {
        SCOPED_TRACE(r.name);
        WhenShown<TSTDTREEDLG>(r.act);
        std::string text = "old";
        EXPECT_EQ(InputLineDialogPlain(0, "Korvane", "New name:", text, 259), r.result);
        EXPECT_EQ(text, r.text);
    }
}

TEST_F(InputDialogs, InputLineOverLongTextIsRefusedNotCut)
{
    // 3 + 300 = 303 characters against a room of 259, so the overflow to be selected is 303 - 259
    // = 44 characters.
    const std::string longPath = "C:\\" + std::string(300, 'x');
    // OK as the modal loop sees it: the close query refuses and selects the overflow.
    const auto pressOk = [](TSTDTREEDLG& d) {
        // The click alone proposes a result. ModalCloseQuery is called by hand because the modal
        // loop cannot run it while this action is still executing; a refusal shows as ModalResult
        // back at 0.
        d.OK->Click();
        d.ModalCloseQuery();
        return d.ModalResult;
    };
    WhenShown<TSTDTREEDLG>([&](TSTDTREEDLG& d) {
        EXPECT_EQ(pressOk(d), 0) << "OK refused";
        EXPECT_EQ(d.InputLine->SelStart(), 259) << "what lies beyond the room is selected";
        EXPECT_EQ(d.InputLine->SelLength(), static_cast<int>(d.InputLine->Text().size()) - 259);
        // A refused OK leaves the dialog open, so Cancel is needed to let the blocking call below
        // return 2.
        d.Cancel->Click();
    });
    std::string text = longPath;
    EXPECT_EQ(InputLineDialogPlain(0, "Korvane", "Path:", text, 259), 2);
    EXPECT_EQ(text, longPath) << "nothing cut came back";

    // A refusal must not spoil the dialog: in the same session a text that fits is accepted.
    // ModalResult then stays at mrOk, which ends the loop without another click.
    WhenShown<TSTDTREEDLG>([&](TSTDTREEDLG& d) {
        EXPECT_EQ(pressOk(d), 0);
        d.InputLine->SetText("C:\\short");
        EXPECT_EQ(pressOk(d), mrOk);
    });
    text = longPath;
    EXPECT_EQ(InputLineDialogPlain(0, "Korvane", "Path:", text, 259), 1);
    EXPECT_EQ(text, "C:\\short");
}

TEST_F(InputDialogs, InputLineButtonsAndLook)
{
    struct Row { bool tree, password, browse; int okLeft; };
    // The first row has the tree and browse buttons and plain echo, with OK at 68. The second has
    // neither button and hides the typing, and OK moves to 162.
    const Row rows[] = {{true, false, true, 68}, {false, true, false, 162}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tree);
        WhenShown<TSTDTREEDLG>([r](TSTDTREEDLG& d) {
            EXPECT_EQ(d.id_calltree->Visible(), r.tree);
            EXPECT_EQ(d.BrowseButton->Visible(), r.browse);
            EXPECT_EQ(d.OK->Left(), r.okLeft) << "without the tree OK takes its place";
            EXPECT_EQ(d.InputLine->LineEdit()->echoMode() == QLineEdit::Password, r.password);
            EXPECT_EQ(d.Caption(), "Title");
            EXPECT_EQ(d.TextField->Caption(), "Prompt");
            EXPECT_EQ(d.HelpContext, 77);
            d.Cancel->Click();
        });
        std::string text;
        InputLineDialog(0, "Title", "Prompt", text, 10, r.tree, r.password, r.browse, 77);
    }
}

// The browse button opens the "Browse" dialog in the folder of the line's text, which becomes the
// current directory; a chosen file replaces the text, Cancel keeps it.
TEST_F(InputDialogs, BrowseButtonPutsTheChosenFileIntoTheLine)
{
    // Writing a file into it makes C:\data exist, which it must to become the current directory.
    WriteFile("data/keep", "");
    struct Row { std::optional<std::string> answer; const char* result; };
    // An empty answer stands for a cancelled file dialog, after which the line keeps its text in
    // its original lower-case spelling.
    const Row rows[] = {{"C:\\data\\picked.txt", "C:\\data\\picked.txt"}, {std::nullopt, "c:\\data\\file.txt"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.result);
        std::vector<kvwin::FileDialogRequest> asked;
        // The hook answers in place of the real file dialog and records each request. It refers to
        // asked and r, which live for one round of the loop, so it is removed before the round
        // ends.
        kvwin::SetFileDialogHook([&](const kvwin::FileDialogRequest& q) {
            asked.push_back(q);
            return r.answer;
        });
        WhenShown<TSTDTREEDLG>([](TSTDTREEDLG& d) {
            d.BrowseButton->Click();
            d.OK->Click();
        });
        std::string text = "c:\\data\\file.txt";
        EXPECT_EQ(InputLineDialog(0, "Korvane", "File:", text, 259, false, false, true, 0), 1);
        kvwin::SetFileDialogHook(nullptr);
        EXPECT_EQ(text, r.result);
        // An assertion that stops the test, because asked[0] is read next and would be out of
        // range if no dialog had been requested.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Browse");
        using Filters = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(asked[0].filters, (Filters{{"*.*", "*.*"}}));
        char dir[MAX_PATH];
        FsGetDir(dir, 0, sizeof dir);
        // Compared without regard to case: the line's text spells the drive "c:", while the
        // expected folder here is written "C:".
        EXPECT_STRCASEEQ(dir, "C:\\data") << "the folder of the text is the current directory";
    }
}

// F10 opens the panels' directory tree (their registration, made at the program's start) in the
// folder of the line; the folder chosen there comes back with the line's file name behind it.
TEST_F(InputDialogs, TreeButtonKeepsTheFileName)
{
    WriteFile("data/keep", "");   // so that C:\\data is a folder
    WriteFile("target/keep", "");
    WriteFile(".cache/korvane/treeinfo_C.kd", "[data]\r\n[target]\r\n");   // C:'s directory tree, read
    InstallPanelServices();
    // A name without a folder starts the tree in the other panel's folder.
    ActivePanel = LeftPanel;
    PanelState[RightPanel].Path = "c:\\data";
    struct Row { const char* line; const char* start; const char* result; };
    // In the first row "file.txt" is split off, the tree starts in c:\data, and the name is put
    // behind the chosen c:\target. In the second the whole text is an existing folder, so there is
    // no name to keep and the result ends in a backslash. In the third the bare name starts the
    // tree in the right panel's folder, because the left panel is the active one.
    const Row rows[] = {
        {"c:\\data\\file.txt", "c:\\data", "c:\\target\\file.txt"},
        {"c:\\data", "c:\\data", "c:\\target\\"},
        {"file.txt", "c:\\data\\", "c:\\target\\file.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::string started;
        dialogtest::WhenShownWithTree<TSTDTREEDLG>(
            [](TSTDTREEDLG& d) {
                // The key goes straight to the handler. The tree has to be answered before this
                // call returns, because the OK click that follows hands back whatever the line
                // holds at that moment.
                WORD f10 = VK_F10;
                d.InputLineKeyDown(d.InputLine, f10, 0);
                d.OK->Click();
            },
            [&started](TCHANGETREEDLG& tree, const std::string& start) {
                // The start folder is noted before the tree is answered, and checked only after
                // the input line has closed.
                started = start;
                dialogtest::AnswerTree(tree, "target");
            });
        std::string text = r.line;
        EXPECT_EQ(InputLineDialogTree(0, "Korvane", "Target:", text, 259), 1);
        EXPECT_EQ(started, r.start);
        EXPECT_EQ(text, r.result);
    }
}

TEST_F(InputDialogs, PickNameRange)
{
    // The name is shown read-only and the user only selects a part of it. Start 2 with length 3
    // covers "cde" in "abcdefgh".
    WhenShown<TSTDTREEDLG>([](TSTDTREEDLG& d) {
        EXPECT_TRUE(d.InputLine->ReadOnly());
        EXPECT_FALSE(d.id_calltree->Visible());
        d.InputLine->SetSelStart(2);
        d.InputLine->SetSelLength(3);
        d.OK->Click();
    });
    // Both start at -1, which no selection yields, so a value that was not written would show.
    int first = -1, last = -1;
    EXPECT_EQ(PickNameRangeDialog(0, "Rename", "Select:", "abcdefgh", first, last), 1);
    EXPECT_EQ(first, 2);
    // The last position is inclusive and counted from zero: 2 + 3 - 1 = 4.
    EXPECT_EQ(last, 4);
}

TEST_F(InputDialogs, TagsTakeTheLanguageFilesTexts)
{
    // The file has texts for the tree button and Cancel only. OK has no entry and must keep its
    // built-in caption.
    const std::string name = WriteFile("lang/kldm_tst.lng", "4002=Abbrechen\r\n5002=&Baum\r\n");
    // The settings must name the language file before LoadLanguageFile runs, and the dialog must
    // be created after that, as its captions are checked right after construction.
    WritePrivateProfileString("Configuration", "LanguageIni", name.c_str(), SettingsFilePath);
    LoadLanguageFile();
    TSTDTREEDLG d(nullptr);
    EXPECT_EQ(d.id_calltree->Caption(), "&Baum");
    EXPECT_EQ(d.Cancel->Caption(), "Abbrechen");
    EXPECT_EQ(d.OK->Caption(), "OK");
}

TEST_F(InputDialogs, TheInputLineHookAnswersInsteadOfTheDialog)
{
    std::string seenCaption;
    // The hook gets the caption, the prompt, the text by reference and the room. What it returns
    // becomes the result of the call, and what it writes into text reaches the caller.
    inputdlg::SetInputLineHook([&](const std::string& caption, const std::string&, std::string& text, int) {
        seenCaption = caption;
        text = "typed";
        return WORD{1};
    });
    std::string text = "old";
    EXPECT_EQ(InputLineDialogPlain(0, "Unzip", "Disk?", text, 259), 1);
    EXPECT_EQ(seenCaption, "Unzip");
    EXPECT_EQ(text, "typed");
    // Removed here because the lambda holds a reference to seenCaption, which ends with this test.
    inputdlg::SetInputLineHook(nullptr);
}

// ---- the combo input ----

class ComboInput : public InputDialogs {
protected:
    // The profile that History writes and Run hands to the dialog. A test may point it elsewhere,
    // but must do so before calling either.
    const char* file = "test.ini";
    // Writes the entries under the keys "0", "1" and so on, the newest being "0", without going
    // through the code that normally stores them.
    void History(const std::vector<std::string>& entries)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            WritePrivateProfileString("Selection", std::to_string(i).c_str(), entries[i].c_str(), file);
    }
    // Opens the combo input on the "Selection" history and the "searches" section, and blocks
    // until it closes. The edited text comes back in text; the result is 1 for OK and 2 for
    // Cancel.
    WORD Run(std::string& text, int maxLen = 259)
    {
        return ShowComboInputDialog(0, "Korvane", "Specify file type", "Or select predefined selection type:",
                                    "&Define...", text, maxLen, "Selection", "searches", file);
    }
};

TEST_F(ComboInput, HistoryAfterEachButton)
{
    struct Row {
        const char* name;
        const char* typed;
        bool ok;
        WORD result;
        std::vector<std::string> keys;
    };
    // The rows build on one another, so their order matters: the history is seeded once, before
    // the loop. "B" moves from the middle to the front instead of appearing twice, "D" is put
    // before it, ">Docs" leaves the list alone because of its ">", and "E" is stored although the
    // dialog was cancelled.
    const Row rows[] = {
        {"B again", "B", true, 1, {"B", "A", "C"}},
        {"new D", "D", true, 1, {"D", "B", "A", "C"}},
        {"template", ">Docs", true, 1, {"D", "B", "A", "C"}},
        {"Cancel still stores", "E", false, 2, {"E", "D", "B", "A", "C"}},
    };
    History({"A", "B", "C"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Read before the dialog opens, as closing it changes the stored list. The action gets its
        // own copy to compare with the drop-down entries.
        const std::vector<std::string> before = ReadComboInputHistory("Selection", file);
        WhenShown<TCOMBOINPUT>([&r, before](TCOMBOINPUT& d) {
            EXPECT_EQ(d.ComboEdit->ItemCount(), static_cast<int>(before.size()));
            for (int i = 0; i < d.ComboEdit->ItemCount() && i < static_cast<int>(before.size()); ++i)
                EXPECT_EQ(d.ComboEdit->Item(i), before[static_cast<size_t>(i)]);
            EXPECT_EQ(d.ComboEdit->Text(), "*.txt") << "the preset is shown";
            d.ComboEdit->SetText(r.typed);
            if (r.ok)
                d.OK->Click();
            else
                PressKey(d.ComboEdit, Qt::Key_Escape);
        });
        std::string text = "*.txt";
        EXPECT_EQ(Run(text), r.result);
        // Unlike the input line, which keeps the caller's text on Cancel, the combo input hands
        // back the edited text in both cases.
        EXPECT_EQ(text, r.typed) << "the edited text comes back whatever the button";
        EXPECT_EQ(ReadComboInputHistory("Selection", file), r.keys);
    }
}

TEST_F(ComboInput, HistoryKeepsTwentyNewestFirst)
{
    // The list is filled to its limit with e0 to e19. Adding "new" would make 21 entries, so e19
    // drops out and e18 becomes the last.
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back("e" + std::to_string(i));
    History(twenty);
    WhenShown<TCOMBOINPUT>([](TCOMBOINPUT& d) {
        EXPECT_EQ(d.ComboEdit->ItemCount(), 20);
        d.ComboEdit->SetText("new");
        d.OK->Click();
    });
    std::string text;
    EXPECT_EQ(Run(text), 1);
    const auto keys = ReadComboInputHistory("Selection", file);
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys.front(), "new");
    EXPECT_EQ(keys.back(), "e18") << "the oldest fell off";
    char beyond[16] = {0};
    // Keys count from 0, so "20" would be a twenty-first entry. The default is empty too, hence an
    // empty result means that nothing is stored there.
    GetPrivateProfileString("Selection", "20", "", beyond, sizeof beyond, file);
    EXPECT_STREQ(beyond, "");
}

TEST_F(ComboInput, SavedSearchesWithoutDuplicateSearches)
{
    // Each saved search is found by its "_SearchFor" key. "Alpha" shows that the case of that
    // ending does not matter and that a search without flags is still listed.
    WritePrivateProfileString("searches", "Docs_SearchFor", "*.doc", file);
    WritePrivateProfileString("searches", "Alpha_searchfor", "*.a", file);
    WritePrivateProfileString("searches", "Dupes_SearchFor", "*.*", file);
    // The eleventh field is 1 here, which keeps "Dupes" out of the list. "Docs" has 0 in the same
    // place and stays.
    WritePrivateProfileString("searches", "Dupes_SearchFlags", "0|0|0|0|0|0|0|0|0|0|1|0", file);
    WritePrivateProfileString("searches", "Docs_SearchFlags", "0|0|0|0|0|0|0|0|0|0|0", file);
    // Nothing stands before the ending, so there is no name to list and the entry is skipped.
    WritePrivateProfileString("searches", "_SearchFor", "ten chars", file);
    // The reader keeps the order of the file, Docs before Alpha. Sorting happens only in the
    // dialog's list, which is why index 1 below is Docs.
    EXPECT_EQ(ReadSearchTemplates("searches", file), (std::vector<std::string>{"Docs", "Alpha"}));
    WhenShown<TCOMBOINPUT>([](TCOMBOINPUT& d) {
        EXPECT_EQ(d.ListPredefined->Count(), 2);
        EXPECT_EQ(d.ListPredefined->Item(0), "Alpha") << "sorted";
        d.ListPredefined->SetItemIndex(1);
        d.ListPredefinedClick(d.ListPredefined);
        EXPECT_EQ(d.ComboEdit->Text(), ">Docs");
        d.ListPredefinedDblClick(d.ListPredefined);
        // The double click should already have closed the dialog with OK. If it has not, Cancel
        // ends the loop, and the test fails on the result instead of hanging.
        if (d.ModalResult == 0)
            d.Cancel->Click();
    });
    std::string text;
    EXPECT_EQ(Run(text), 1);
    EXPECT_EQ(text, ">Docs");
    EXPECT_TRUE(ReadComboInputHistory("Selection", file).empty()) << "a template is not remembered";
}

// The file tools' registration (made at the program's start) opens the find-files dialog to define
// the search named in the line; it is saved under that name and the list shows it.
TEST_F(ComboInput, DefineButtonNamesTheTemplateAndRefills)
{
    InstallFindFilesCommands();
    // The defined search is saved in the settings file, so the dialog must read its list from
    // there too, or the new entry would not appear in it.
    file = SettingsFilePath;
    std::string proposed;
    // The hook runs for each modal form, and the forms nest here: the click on Define does not
    // return until the forms opened from it are closed. The form's type decides the answer, and
    // the zero timer delays it until the form's own loop is running.
    SetModalShowHook([&proposed](tTovinForm& f) {
        QTimer::singleShot(0, [&f, &proposed] {
            if (auto* combo = dynamic_cast<TCOMBOINPUT*>(&f)) {
                combo->ComboEdit->SetText(">Mine");
                combo->DefineButton->Click();
                EXPECT_EQ(combo->ListPredefined->Count(), 1);
                combo->Cancel->Click();
            } else if (auto* find = dynamic_cast<TFindFile*>(&f)) {
                find->id_SearchName->SetText("*.new");
                find->id_startsearch->Click();
            } else if (auto* name = dynamic_cast<TSTDTREEDLG*>(&f)) {
                // The prompt must offer the name from the combo line without its ">": ">Mine"
                // becomes "Mine".
                proposed = name->InputLine->Text();
                name->OK->Click();
            } else {
                ADD_FAILURE() << "another dialog came up";
                // An unexpected form is cancelled, so that the test reports a failure instead of
                // waiting for input.
                f.ModalResult = mrCancel;
            }
        });
    });
    std::string text;
    // Cancel closes the combo input only after the search was defined, and the saved search is
    // expected to remain.
    EXPECT_EQ(Run(text), 2);
    EXPECT_EQ(proposed, "Mine");
    char saved[16] = "";
    GetPrivateProfileString("searches", "Mine_SearchFor", "", saved, sizeof saved, SettingsFilePath);
    EXPECT_STREQ(saved, "*.new");
}

TEST_F(ComboInput, OverLongPresetIsShownWholeAndNeverCut)
{
    // 300 characters against the 259 that Run allows by default.
    const std::string preset(300, 'm');
    WhenShown<TCOMBOINPUT>([&](TCOMBOINPUT& d) {
        EXPECT_EQ(d.ComboEdit->Text(), preset);
        d.OK->Click();
        d.ModalCloseQuery();
        EXPECT_EQ(d.ModalResult, 0) << "OK refused";
        d.Cancel->Click();
    });
    std::string text = preset;
    EXPECT_EQ(Run(text), 2);
    EXPECT_EQ(text, preset);
    // Cancel normally stores the text, as HistoryAfterEachButton shows, but one that does not fit
    // must not enter the history.
    EXPECT_TRUE(ReadComboInputHistory("Selection", file).empty());

    // A pasted path is not cut to the room either.
    WhenShown<TCOMBOINPUT>([&](TCOMBOINPUT& d) {
        d.ComboEdit->SetText(preset);
        EXPECT_EQ(d.ComboEdit->Text(), preset);
        d.OK->Click();
        d.ModalCloseQuery();
        EXPECT_EQ(d.ModalResult, 0) << "OK refused";
        // The refusal left the dialog open, so a shorter text can replace the long one and the
        // next OK succeeds.
        d.ComboEdit->SetText("*.txt");
        d.OK->Click();
    });
    text = "*.doc";
    EXPECT_EQ(Run(text), 1);
    EXPECT_EQ(text, "*.txt");
}

TEST_F(ComboInput, CancelFirstOnlyClosesAnOpenList)
{
    History({"A", "B"});
    WhenShown<TCOMBOINPUT>([](TCOMBOINPUT& d) {
        d.ComboEdit->SetDroppedDown(true);
        const bool dropped = d.ComboEdit->DroppedDown();
        EXPECT_TRUE(dropped);
        // Without an open list the first CancelClick would already end the dialog and the checks
        // inside would mean nothing, so they run only if the list really dropped.
        if (dropped) {
            d.CancelClick(d.Cancel);
            EXPECT_FALSE(d.ComboEdit->DroppedDown());
            EXPECT_EQ(d.ModalResult, 0) << "the dialog stays";
        }
        // With the list closed, this second call ends the dialog, which gives the 2 expected
        // below.
        d.CancelClick(d.Cancel);
    });
    std::string text = "x";
    EXPECT_EQ(Run(text), 2);
}

// ---- the forms render at their sizes ----

TEST_F(InputDialogs, FormsRenderAtTheirSizes)
{
    TSTDTREEDLG line(nullptr);
    TCOMBOINPUT combo(nullptr);
    struct Row { TForm* form; int w, h; } rows[] = {{&line, 357, 100}, {&combo, 312, 199}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w);
        // Grabbing renders the widget into a pixmap without running the dialog modally, so no
        // action has to close it.
        const QPixmap shot = r.form->Widget()->grab();
        EXPECT_EQ(shot.width(), r.w);
        EXPECT_EQ(shot.height(), r.h);
    }
}

// The history helpers alone.
TEST_F(InputDialogs, HistoryTable)
{
    // Each row starts from the history that the row before it left, beginning with A, B, C.
    // Neither a text starting with ">" nor an empty one changes the list.
    struct Row { const char* text; std::vector<std::string> expected; } rows[] = {
        {"B", {"B", "A", "C"}},
        {"D", {"D", "B", "A", "C"}},
        {">template", {"D", "B", "A", "C"}},
        {"", {"D", "B", "A", "C"}},
    };
    const char* file = "test.ini";
    WritePrivateProfileString("Selection", "0", "A", file);
    WritePrivateProfileString("Selection", "1", "B", file);
    WritePrivateProfileString("Selection", "2", "C", file);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The store call takes the old list as an argument and does not fetch it itself, so it is
        // read afresh in each round; a list kept from an earlier round would bring back a stale
        // order.
        StoreComboInputHistory(r.text, ReadComboInputHistory("Selection", file), "Selection", file);
        EXPECT_EQ(ReadComboInputHistory("Selection", file), r.expected);
    }
}

// ---- the in-place edit hands a cut text only with its flag ----

TEST_F(InputDialogs, InPlaceEditFlagsACutText)
{
    TForm form(nullptr);
    auto* e = new TInEdit(&form);
    e->SetParent(&form);
    e->Show();
    // 254 ASCII characters and ten two-byte ones: the cut falls after the first two-byte one.
    std::string umlauts(254, 'n');
    // Each added pair of bytes is one character in UTF-8, so the text has 264 characters in 274
    // bytes.
    for (int i = 0; i < 10; ++i)
        umlauts += "\xC3\xA4";
    // handed is a size in bytes, while the room is 255 characters. Exactly 255 passes uncut and
    // 300 is cut to 255. The mixed text keeps 254 one-byte characters and one two-byte character:
    // 255 characters, 256 bytes.
    struct Row { std::string text; size_t handed; bool cut; };
    const Row rows[] = {
        {std::string(255, 'n'), 255, false},
        {std::string(300, 'n'), 255, true},
        {umlauts, 254 + 2, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.size());
        e->SetText(r.text);
        e->Show();
        std::string handed;
        // Starts as the opposite of what is expected, so the check fails if the handler is not
        // called at all.
        bool cut = !r.cut;
        // The handler refers to this round's locals and is therefore set anew in each round,
        // before the key that triggers it.
        e->OnGoingOff = [&](TObject*, TGoingOffReason, const std::string& text, bool textCut, bool&) {
            handed = text;
            cut = textCut;
        };
        e->Perform(WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(handed.size(), r.handed) << "cut by characters, never inside one";
        EXPECT_EQ(cut, r.cut);
        EXPECT_EQ(e->Text(), r.text) << "the edit keeps the whole text";
    }
}

}  // namespace
