// The keyboard of the main window: one case table from a key, its modifiers, the focus and the
// settings to the command it runs; the user's keys first; characters to the command line or the
// type-ahead search; range selections; the single-instance activation.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "foundation/programstart.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/panelevents.h"
#include "mainwin/quickview.h"
#include "quickviewpane.h"
#include "panels/quicksearch.h"
#include "platform/vcl/bridge.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

namespace {

// The text of the quick search line on the screen (empty when the box is closed).
std::string QuickLineText()
{
    // No widget is looked up for a zero handle. An open box with an empty line gives the same
    // answer as a closed one, so a test that must tell them apart checks QuickSearchWindow too.
    const QWidget* box = QuickSearchWindow != 0 ? kvwin::WidgetOf(QuickSearchWindow) : nullptr;
    const QLineEdit* line = box != nullptr ? box->findChild<QLineEdit*>() : nullptr;
    return line != nullptr ? line->text().toStdString() : std::string();
}

// The tests send keys to the form and compare the command numbers it runs with the expected ones.
// The numbers are caught by CommandObserver, which MakeWithFiles sets.
class Keys : public MainFormWorld {
protected:
    // The files are written before the form is made so that its first listing has them. The
    // observer is set only after the start-up messages are done, so commands run while starting
    // are not recorded.
    TKORVANE& MakeWithFiles()
    {
        // Shared beginnings matter to the search tests: beta and berry part only at the third
        // letter, rex and rome at the second.
        for (const char* name : {"alpha.txt", "beta.txt", "berry.txt", "gamma.txt", "rome.txt", "rex.txt"})
            std::ofstream(world.home + "/" + name) << "x";
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        CommandObserver = [this](WORD command, LONG) {
            commands.push_back(command);
            return true;
        };
        return f;
    }
    // Presses a key with the focus on the given control; answers the key as the form left it.
    WORD Press(TKORVANE& f, TWinControl* focus, WORD key, TShiftState shift)
    {
        // A null control leaves the focus where it is.
        if (focus != nullptr)
            focus->SetFocus();
        // FormKeyDown takes the key by reference and sets it to 0 when it has used it up. F5 in a
        // list comes back as 0, a plain Down comes back unchanged.
        f.FormKeyDown(key, shift);
        // Some commands are posted rather than run at once, such as that of Ctrl+D; they have
        // arrived when Press returns.
        kvwin::ProcessMessages();
        return key;
    }
    // The numbers of the commands run, in order. Tests that press several keys either clear it in
    // between or compare the whole sequence.
    std::vector<WORD> commands;
};

TEST_F(Keys, KeyTable)
{
    TKORVANE& f = MakeWithFiles();
    // One key press with its surroundings and its expected outcome. The command and consumed are
    // separate because a key can be swallowed without running anything, as Ctrl+Alt+F5 is.
    struct Row {
        WORD key;
        TShiftState shift;
        int focus;          // 1 left list, 0 right list, 2 command line
        BYTE view;
        // Decides what Alt+letter does: with 0 Alt+X quits, with 1 it opens the quick search.
        int altSearch;
        int command;        // 0: no command
        bool consumed;
        const char* note;
    };
    // The same key can stand here several times with another focus: Delete runs 908 in a list but
    // is left to the command line when that has the focus. The function keys have consecutive
    // codes, so VK_F1 + 10 is F11.
    const Row rows[] = {
        {VK_F5, 0, 1, vmFull, 0, 905, true, "F5 copies"},
        {VK_F5, ssShift, 1, vmFull, 0, 3100, true, "Shift+F5 copies with an empty target"},
        {VK_F5, ssAlt, 1, vmFull, 0, 508, true, "Alt+F5 packs"},
        {VK_F5, ssAlt | ssShift, 1, vmFull, 0, 508, true, "Alt+Shift+F5 packs, moving"},
        {VK_F5, ssCtrl, 1, vmFull, 0, 324, true, "Ctrl+F5 sorts by time"},
        {VK_F5, ssCtrl | ssShift, 1, vmFull, 0, 1004, true, "Ctrl+Shift+F5 makes shortcuts"},
        {VK_F6, ssCtrl | ssShift, 1, vmFull, 0, 1004, true, "Ctrl+Shift+F6 makes shortcuts"},
        {VK_F6, ssShift, 1, vmFull, 0, 1002, true, "Shift+F6 renames in place"},
        {VK_F9, ssAlt, 1, vmFull, 0, 509, true, "Alt+F9 unpacks"},
        {VK_F9, ssAlt | ssShift, 1, vmFull, 0, 518, true, "Alt+Shift+F9 tests"},
        {VK_F7, ssShift, 1, vmFull, 0, 907, true, "Shift+F7 makes a folder too"},
        {VK_F3, ssAlt, 1, vmFull, 0, 903, true, "Alt+F3 views"},
        {VK_F2, ssCtrl | ssShift, 1, vmFull, 0, 300, true, "Ctrl+Shift+F2"},
        {VK_F5, ssCtrl | ssAlt, 1, vmFull, 0, 0, true, "Ctrl+Alt+F5 is no command"},
        {VK_ADD, 0, 2, vmFull, 0, 0, false, "Gray + in the command line types"},
        {'A', ssCtrl, 2, vmFull, 0, 0, false, "Ctrl+A only in the active list"},
        {VK_MULTIPLY, 0, 2, vmFull, 0, 0, false, "Gray * only in a list"},
        {VK_F6, 0, 1, vmFull, 0, 906, true, "F6"},
        {VK_F6, ssAlt, 1, vmFull, 0, 509, true, "Alt+F6 unpacks"},
        {VK_F6, ssAlt | ssShift, 1, vmFull, 0, 518, true, "Alt+Shift+F6 tests"},
        {VK_F7, 0, 1, vmFull, 0, 907, true, "F7"},
        {VK_F7, ssAlt, 1, vmFull, 0, 501, true, "Alt+F7 finds"},
        {VK_F8, 0, 1, vmFull, 0, 908, true, "F8"},
        {VK_DELETE, 0, 1, vmFull, 0, 908, true, "Delete in a list"},
        {VK_DELETE, 0, 2, vmFull, 0, 0, false, "Delete in the command line edits"},
        {VK_BACK, 0, 1, vmFull, 0, 2002, true, "Backspace goes up"},
        {VK_BACK, 0, 2, vmFull, 0, 0, false, "Backspace in the command line edits"},
        {VK_F2, 0, 1, vmFull, 0, 540, true, "F2 re-reads"},
        {VK_F2, ssShift, 1, vmFull, 0, 533, true, "Shift+F2 compares"},
        {VK_F3, 0, 1, vmFull, 0, 903, true, "F3"},
        {VK_F4, 0, 1, vmFull, 0, 904, true, "F4"},
        {VK_F4, ssAlt, 1, vmFull, 0, 24340, true, "Alt+F4 quits"},
        {VK_F4, ssAlt | ssShift, 1, vmFull, 0, 904, true, "Alt+Shift+F4 edits"},
        {VK_F10, ssAlt, 1, vmFull, 0, 500, true, "Alt+F10"},
        {VK_F10, ssShift, 1, vmFull, 0, 2500, true, "Shift+F10"},
        {VK_F1, 0, 1, vmFull, 0, 610, true, "F1"},
        {VK_ESCAPE, ssShift, 1, vmFull, 0, 2000, true, "Shift+Esc minimises"},
        {VK_DOWN, ssAlt, 1, vmFull, 0, 572, true, "Alt+Down"},
        {VK_LEFT, ssAlt, 1, vmFull, 0, 570, true, "Alt+Left"},
        {VK_RIGHT, ssAlt, 1, vmFull, 0, 571, true, "Alt+Right"},
        {VK_MULTIPLY, 0, 1, vmFull, 0, 525, true, "Gray *"},
        {VK_ADD, 0, 1, vmFull, 0, 521, true, "Gray +"},
        {VK_ADD, ssAlt, 1, vmFull, 0, 527, true, "Alt+Gray +"},
        {VK_SUBTRACT, 0, 1, vmFull, 0, 522, true, "Gray -"},
        {VK_SUBTRACT, ssAlt, 1, vmFull, 0, 528, true, "Alt+Gray -"},
        {VK_DIVIDE, 0, 1, vmFull, 0, 529, true, "Gray /"},
        {'X', ssAlt, 1, vmFull, 0, 24340, true, "Alt+X quits"},
        {VK_PRIOR, ssCtrl, 1, vmFull, 0, 2002, true, "Ctrl+PgUp"},
        {VK_NEXT, ssCtrl, 1, vmFull, 0, 2003, true, "Ctrl+PgDn"},
        {VK_LEFT, ssCtrl, 1, vmFull, 0, 2024, true, "Ctrl+Left"},
        {VK_RIGHT, ssCtrl, 1, vmFull, 0, 2025, true, "Ctrl+Right"},
        {0xDC, ssCtrl, 1, vmFull, 0, 2001, true, "Ctrl+\\"},
        {'A', ssCtrl, 1, vmFull, 0, 523, true, "Ctrl+A"},
        {'B', ssCtrl, 1, vmFull, 0, 2026, true, "Ctrl+B"},
        {'D', ssCtrl, 1, vmFull, 0, 526, true, "Ctrl+D (posted)"},
        {'E', ssCtrl, 1, vmFull, 0, 2006, true, "Ctrl+E"},
        {'F', ssCtrl, 1, vmFull, 0, 550, true, "Ctrl+F"},
        {'F', ssCtrl | ssShift, 1, vmFull, 0, 552, true, "Ctrl+Shift+F"},
        {'L', ssCtrl, 1, vmFull, 0, 503, true, "Ctrl+L"},
        {'M', ssCtrl, 1, vmFull, 0, 2400, true, "Ctrl+M"},
        {'M', ssCtrl | ssShift, 1, vmFull, 0, 556, true, "Ctrl+Shift+M"},
        {'N', ssCtrl, 1, vmFull, 0, 551, true, "Ctrl+N"},
        {'P', ssCtrl, 1, vmFull, 0, 2019, true, "Ctrl+P"},
        {'R', ssCtrl, 1, vmFull, 0, 540, true, "Ctrl+R"},
        {'U', ssCtrl, 1, vmFull, 0, 531, true, "Ctrl+U"},
        {'Y', ssCtrl, 1, vmFull, 0, 2004, true, "Ctrl+Y"},
        {VK_ADD, ssCtrl, 1, vmFull, 0, 523, true, "Ctrl+Gray +"},
        {VK_SUBTRACT, ssCtrl, 1, vmFull, 0, 524, true, "Ctrl+Gray -"},
        {VK_F1, ssCtrl, 1, vmFull, 0, 301, true, "Ctrl+F1"},
        {VK_F2, ssCtrl, 1, vmFull, 0, 302, true, "Ctrl+F2"},
        {VK_F2, ssCtrl | ssShift, 1, vmFull, 0, 300, true, "Ctrl+Shift+F2"},
        {VK_F3, ssCtrl, 1, vmFull, 0, 321, true, "Ctrl+F3"},
        {VK_F4, ssCtrl, 1, vmFull, 0, 322, true, "Ctrl+F4"},
        {VK_F6, ssCtrl, 1, vmFull, 0, 323, true, "Ctrl+F6"},
        {VK_F7, ssCtrl, 1, vmFull, 0, 325, true, "Ctrl+F7"},
        {VK_F8, ssCtrl, 1, vmFull, 0, 303, true, "Ctrl+F8"},
        {VK_F9, ssCtrl, 1, vmFull, 0, 504, true, "Ctrl+F9"},
        {VK_F10, ssCtrl, 1, vmFull, 0, 312, true, "Ctrl+F10"},
        {VK_F1 + 10, ssCtrl, 1, vmFull, 0, 311, true, "Ctrl+F11"},
        {VK_F1 + 11, ssCtrl, 1, vmFull, 0, 314, true, "Ctrl+F12"},
        {VK_DOWN, 0, 1, vmFull, 0, 0, false, "Down in a list is the list's"},
        {VK_LEFT, 0, 1, vmFull, 0, 0, true, "Left in the full view goes to the command line"},
        {VK_LEFT, 0, 1, vmBrief, 0, 0, true, "Left in the first column of the brief view: first entry"},
        // Last: the quick search it opens is a window of its own, which keeps the activation.
        {'X', ssAlt, 1, vmFull, 1, 0, true, "Alt+X with AltSearch 1 searches instead"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        commands.clear();
        // The settings are globals and are set again for every row, so that nothing carries over
        // from the one before, such as the brief view of a single row.
        AltSearch = static_cast<BYTE>(r.altSearch);
        PanelState[LeftPanel].ViewMode = r.view;
        ActivePanel = LeftPanel;
        // The casts give the branches one common type, which the conditional operator needs.
        TWinControl* focus = r.focus == 1 ? static_cast<TWinControl*>(f.LeftList)
                             : r.focus == 0 ? static_cast<TWinControl*>(f.RightList)
                                            : static_cast<TWinControl*>(f.CmdLine);
        const WORD left = Press(f, focus, r.key, r.shift);
        EXPECT_EQ(left == 0, r.consumed);
        // The whole list is compared, so a key that runs its command twice, or a second one along
        // with it, fails too.
        if (r.command != 0)
            EXPECT_EQ(commands, std::vector<WORD>{static_cast<WORD>(r.command)});
        else
            EXPECT_TRUE(commands.empty());
    }
    // The last row leaves its quick search open, which is why this can be checked after the loop.
    EXPECT_NE(QuickSearchWindow, 0) << "Alt+X with AltSearch 1 opened the quick search";
    CloseQuickSearch();
    // A global that would change what Alt+letter does in later tests.
    AltSearch = 0;
}

TEST_F(Keys, AUserBindingBeatsTheBuiltInKey)
{
    // A binding can hold a command's number or its name, and C+ stands for Ctrl. The bindings are
    // stored before the form is made.
    Put("Shortcuts", "F5", "540");
    Put("Shortcuts", "C+F5", "cm_SelectAll");
    // The second binding names its command, and the shipped list is what ties such names to
    // numbers.
    ShipCommandList();
    TKORVANE& f = MakeWithFiles();
    Press(f, f.LeftList, VK_F5, 0);
    Press(f, f.LeftList, VK_F5, ssCtrl);
    Press(f, f.LeftList, VK_F6, 0);
    // Without the bindings the first two would be 905 and 324. cm_SelectAll comes out as 523, the
    // number Ctrl+A has in KeyTable, and F6, which is not bound, keeps its built-in 906.
    EXPECT_EQ(commands, (std::vector<WORD>{540, 523, 906}));
    EXPECT_EQ(f.KeyHandled(), 1);
}

TEST_F(Keys, CharactersGoToTheCommandLineAndEscEmptiesIt)
{
    TKORVANE& f = MakeWithFiles();
    AltSearch = 0;
    f.LeftList->SetFocus();
    for (char32_t c : {U'a', U'b', U'c'}) {
        char32_t key = c;
        // The list has the focus, yet the form takes the character for the command line. It sets
        // the character to 0 so that the list doesn't handle it as well.
        f.FormKeyPress(key);
        EXPECT_EQ(key, 0u);
    }
    EXPECT_EQ(f.CmdLine->Text(), "abc");
    // A key turned into a command swallows its character.
    WORD key = VK_F3;
    // Only the key-down is sent for F3; the x that follows stands for the character belonging to
    // that key press, and must not reach the command line.
    f.FormKeyDown(key, 0);
    char32_t ch = U'x';
    f.FormKeyPress(ch);
    EXPECT_EQ(ch, 0u);
    EXPECT_EQ(f.CmdLine->Text(), "abc");
    WORD esc = VK_ESCAPE;
    f.FormKeyDown(esc, 0);
    EXPECT_EQ(esc, 0);
    EXPECT_EQ(f.CmdLine->Text(), "");
}

// A key the desktop delivers to a list passes the application's message filter first, as a queued
// key did on Windows: Alt+letter with AltSearch 1 opens the quick search there.
TEST_F(Keys, ADesktopKeyPassesTheApplicationFilterFirst)
{
    TKORVANE& f = MakeWithFiles();
    AltSearch = 1;
    f.LeftList->SetFocus();
    ActivePanel = LeftPanel;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::AltModifier, QStringLiteral("r"));
    // The event goes to the list's widget and not to FormKeyDown, so it takes the whole way a real
    // key takes. sendEvent returns only after the event is handled, so the results can be read
    // straight away.
    QCoreApplication::sendEvent(f.LeftList->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::AltModifier, QStringLiteral("r"));
    QCoreApplication::sendEvent(f.LeftList->Widget(), &release);
    EXPECT_NE(QuickSearchWindow, 0) << "the quick search opens on the list";
    EXPECT_EQ(QuickLineText(), "r");
    // rex.txt comes before rome.txt in the list, so it is the first match for r.
    EXPECT_EQ(PanelFileList(LeftPanel)->At(PanelListCaretIndex(LeftPanel))->Name, "rex.txt");
    // The letter was used up by the search and did not run a command as well.
    EXPECT_TRUE(commands.empty());
    CloseQuickSearch();
    AltSearch = 0;
}

// The quick search line wants the tab: Tab there is the line's, whose key handler closes the box
// and hands the Tab to the list, which moves on to the other panel. The line types no tab and
// keeps its caret; no move of the focus selects its text.
TEST_F(Keys, TabInTheQuickSearchLineClosesItAndGoesToTheList)
{
    TKORVANE& f = MakeWithFiles();
    f.LeftList->SetFocus();
    ActivePanel = LeftPanel;
    std::vector<WORD> listKeys;
    // The wrapper below notes each key and passes it on to this handler, so the list still reacts
    // to the Tab as usual.
    const auto listKeyDown = f.LeftList->OnKeyDown;
    f.LeftList->OnKeyDown = [&](TObject* s, WORD& key, TShiftState shift) {
        listKeys.push_back(key);
        if (listKeyDown)
            listKeyDown(s, key, shift);
    };
    // The box opens with b already typed, which is why the line must still hold just "b" with the
    // caret at 1 after the Tab.
    ShowQuickSearch(LeftPanel, 'b', f.LeftList->Font(), true);
    const QWidget* box = QuickSearchWindow != 0 ? kvwin::WidgetOf(QuickSearchWindow) : nullptr;
    ASSERT_NE(box, nullptr);
    QLineEdit* line = box->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // The bridge leads from the Qt widget back to the control that owns it. The control is needed
    // because the next check sends it a window message.
    auto* lineControl = dynamic_cast<TWinControl*>(vcl::BridgeOf(line)->control);
    ASSERT_NE(lineControl, nullptr);
    // With this bit in its answer a control asks to get Tab as a key instead of having it move the
    // focus.
    EXPECT_NE(lineControl->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(line, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(line, &release);
    // The line is read before the waiting messages run, because the box is gone after them.
    EXPECT_EQ(line->text().toStdString(), "b");
    EXPECT_EQ(line->cursorPosition(), 1);
    EXPECT_FALSE(line->hasSelectedText());
    kvwin::ProcessMessages();
    EXPECT_EQ(QuickSearchWindow, HWND(0));
    EXPECT_EQ(listKeys, std::vector<WORD>{VK_TAB}) << "the list took the Tab";
    // The wrapper refers to locals of this test, so the old handler is put back before they go.
    f.LeftList->OnKeyDown = listKeyDown;
}

TEST_F(Keys, TypeAheadSearchesThePrefixAndStepsWithTheSameLetter)
{
    TKORVANE& f = MakeWithFiles();
    AltSearch = 2;
    // A clock of the test's own, so that pauses between letters are exact and no time is really
    // spent. The form reads it through KeyClock.
    DWORD now = 100000;
    f.KeyClock = [&now] { return now; };
    f.LeftList->SetFocus();
    ActivePanel = LeftPanel;
    const tfilecollection* list = PanelFileList(LeftPanel);
    ASSERT_NE(list, nullptr);
    auto caretName = [&] { return list->At(PanelListCaretIndex(LeftPanel))->Name; };
    // Types one character and moves the clock on by 100, a gap short enough for the next letter to
    // extend the prefix.
    auto type = [&](char32_t c) {
        char32_t k = c;
        f.FormKeyPress(k);
        now += 100;
    };
    type(U'r');
    type(U'e');
    EXPECT_EQ(caretName(), "rex.txt");
    // After this pause the next letter starts a new prefix. Without it the r would be added to
    // "re".
    now += 1500;
    type(U'r');
    EXPECT_EQ(caretName(), "rome.txt");   // a new prefix from the next entry
    // Only 100 has passed, but a repeated single letter is not taken as the prefix "rr". From
    // rome.txt, the last match, the search wraps round to rex.txt.
    type(U'r');
    EXPECT_EQ(caretName(), "rex.txt");    // the same letter again steps on (wrapping)
    now += 1500;
    type(U'b');
    type(U'e');
    // "be" still fits beta.txt; the third letter rules it out and leaves berry.txt.
    type(U'r');
    EXPECT_EQ(caretName(), "berry.txt");
    EXPECT_EQ(f.TypePrefix(), "ber");
    AltSearch = 0;
}

TEST_F(Keys, ShiftDownSelectsARangeThatEndsWhenShiftIsReleased)
{
    TKORVANE& f = MakeWithFiles();
    ActivePanel = LeftPanel;
    f.LeftList->SetFocus();
    PanelListSetCaret(LeftPanel, 1);
    // FormKeyDown marks an entry and leaves the key alone, since moving the cursor is the list's
    // work. The list never sees the key in this test, so the test moves the cursor itself: three
    // presses take it from 1 to 4 and select three entries.
    for (int i = 0; i < 3; ++i) {
        WORD key = VK_DOWN;
        f.FormKeyDown(key, ssShift);
        EXPECT_EQ(key, VK_DOWN) << "the key goes on to the list";
        PanelListSetCaret(LeftPanel, PanelListCaretIndex(LeftPanel) + 1);   // the list's own move
    }
    EXPECT_EQ(PanelListSelCount(LeftPanel), 3);
    EXPECT_EQ(f.RangeSelecting(), 1);
    WORD up = VK_SHIFT;
    // Letting Shift go ends the range, so the next Shift+Down begins a new one.
    f.FormKeyUp(up, 0);
    EXPECT_EQ(f.RangeSelecting(), 0);
}

TEST_F(Keys, ActivatingASideColoursItsPathBar)
{
    TKORVANE& f = MakeWithFiles();
    f.ActivatePanel(RightPanel);
    EXPECT_EQ(ActivePanel, RightPanel);
    EXPECT_NE(f.RightPath->Color(), f.LeftPath->Color());
    // No colour is named: the test notes what the active side looks like and expects the left bar
    // to take that colour once its side is active.
    const TColor active = f.RightPath->Color();
    f.ActivatePanel(LeftPanel);
    EXPECT_EQ(f.LeftPath->Color(), active);
}

TEST_F(Keys, TheSingleInstanceMessageNeedsItsCheckValue)
{
    TKORVANE& f = MakeWithFiles();
    f.SetWindowState(TWindowState::wsMinimized);
    ASSERT_TRUE(IsIconic(f.Handle()));
    // The check value travels in the fourth field, lParam. One more than the right value must
    // leave the message unhandled and the window minimised.
    MSG wrong{0, WM_ACTIVATEINSTANCE, 0, kActivateInstanceCheck + 1, 0, {}};
    EXPECT_FALSE(f.AppMessage(wrong));
    EXPECT_TRUE(IsIconic(f.Handle()));
    MSG right{0, WM_ACTIVATEINSTANCE, 0, kActivateInstanceCheck, 0, {}};
    EXPECT_TRUE(f.AppMessage(right));
    EXPECT_FALSE(IsIconic(f.Handle()));
}

// A Start menu item's Ctrl+Alt+F-key runs the item through the dispatcher.
TEST_F(Keys, AStartMenuItemsKeyRunsIt)
{
    Put("user", "menu1", "Editor");
    Put("user", "cmd1", "notepad.exe");
    // The form matches key 1 with Ctrl+Alt+F1, and key 14 of the second item with
    // Ctrl+Alt+Shift+F2.
    Put("user", "key1", "1");
    Put("user", "menu2", "Reread");
    Put("user", "cmd2", "cm_RereadSource");
    Put("user", "key2", "14");
    ShipCommandList();
    TKORVANE& f = MakeWithFiles();
    Press(f, f.LeftList, VK_F1, ssCtrl | ssAlt);
    Press(f, f.LeftList, VK_F2, ssCtrl | ssAlt | ssShift);
    // The item that starts a program goes through the dispatcher as 701. The item that names a
    // command runs as that command, 540, just as F2 does in KeyTable.
    EXPECT_EQ(commands, (std::vector<WORD>{701, 540}));
}

// The quick view over the right panel, its real viewer pane: whether the pane was given a file
// since the last look.
bool QuickViewUpdated()
{
    // Looking also resets the mark, so a second call straight after the first answers false.
    const bool updated = QuickViewGiven() != "(kept)";
    KeepQuickViewGiven();
    return updated;
}

// Starts with the left list focused and the quick view over the right panel, and keeps the
// recording of commands from Keys.
class QuickViewKeys : public Keys {
protected:
    TKORVANE& MakeWithQuickView()
    {
        TKORVANE& f = MakeWithFiles();
        ActivePanel = LeftPanel;
        f.LeftList->SetFocus();
        OpenQuickView(f, LeftPanel);
        EXPECT_TRUE(QuickViewCovers(RightPanel));
        // Opening the view can itself give the pane a file; the mark is reset so that the tests
        // see only what their own keys cause.
        KeepQuickViewGiven();
        // Set once more after opening, so the keys start from the list wherever opening the view
        // left the focus.
        f.LeftList->SetFocus();
        return f;
    }
    // The quick view is closed and reset before the base class cleans up. SuppressExitClick is a
    // global that the tests raise, so it is put back too.
    void TearDown() override
    {
        CloseQuickView();
        ResetQuickView();
        SuppressExitClick = false;
        Keys::TearDown();
    }
};

// The key let go in a list: the quick view follows at once, in an archive after timer 6; Esc
// leaves it; without the quick view a tree in follow mode shows the folder under the cursor in the
// other panel.
TEST_F(QuickViewKeys, ListKeyUpTable)
{
    std::filesystem::create_directories(world.home + "/sub");
    TKORVANE& f = MakeWithQuickView();
    struct Row { WORD key; bool archive; bool updated; bool timer6; };
    // Down on the disk updates the pane at once, Esc does not, and Down in an archive only starts
    // timer 6.
    const Row rows[] = {{VK_DOWN, false, true, false}, {VK_ESCAPE, false, false, false}, {VK_DOWN, true, false, true}};
    // The panel hands out its list as const. The test writes to it so that an ordinary folder
    // passes for an archive without one being opened.
    auto* list = const_cast<tfilecollection*>(PanelFileList(LeftPanel));
    ASSERT_NE(list, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        KeepQuickViewGiven();
        // Both are undone for each row: the timer itself and the form's own record that it runs,
        // which is what the check reads.
        KillTimer(f.Handle(), 6);
        f.SetTimerRunning(6, false);
        list->ArchiveKind = r.archive ? 1 : 0;
        WORD key = r.key;
        f.ListKeyUp(key);
        EXPECT_EQ(QuickViewUpdated(), r.updated);
        EXPECT_EQ(f.TimerRunning(6), r.timer6);
    }
    // The tree part below needs the list to be an ordinary folder again.
    list->ArchiveKind = 0;
    CloseQuickView();
    // The pass without following must come first: once the right panel shows sub it would stay
    // there, and the check for false would fail.
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        PanelState[LeftPanel].ViewMode = vmTree;
        // Fetched anew in each pass, after the view mode is set, and searched for the row that sub
        // has in it.
        const tfilecollection* shown = PanelFileList(LeftPanel);
        int sub = -1;
        for (int i = 0; i < shown->Count(); ++i)
            if (shown->At(i)->Name == "sub")
                sub = i;
        ASSERT_GE(sub, 0);
        PanelListSetCaret(LeftPanel, sub);
        autotreechange = follow;
        commands.clear();
        WORD key = VK_DOWN;
        f.ListKeyUp(key);
        // Lets any posted change of folder take place before the other panel is looked at.
        kvwin::ProcessMessages();
        EXPECT_EQ(std::string(GetPanelDir(RightPanel)).find("sub") != std::string::npos, follow) << "the other panel shows the folder";
        EXPECT_TRUE(commands.empty()) << "both panels show drive C:";
    }
    autotreechange = false;
    EXPECT_FALSE(QuickViewOpen());
}

// With the quick view open its window keeps the keys; elsewhere the Alt+F4 button's letter is
// suppressed once; Tab moves between the active list and the quick view, arrows meant for the
// quick view reach it.
TEST_F(QuickViewKeys, TheQuickViewKeys)
{
    TKORVANE& f = MakeWithQuickView();
    // The ampersand makes x the button's letter, which is the letter pressed next.
    f.idbExit->SetCaption("E&xit");
    Press(f, f.LeftList, 'X', 0);
    EXPECT_TRUE(SuppressExitClick) << "the button's letter typed in a list";
    // Lowered again, or the Alt press below would seem to have raised it.
    SuppressExitClick = false;
    Press(f, f.LeftList, 'X', ssAlt);
    EXPECT_FALSE(SuppressExitClick) << "not with Alt";
    TLister* pane = QuickViewPane();
    ASSERT_NE(pane, nullptr);
    const HWND paneWindow = pane->Handle();
    commands.clear();
    // In a list the same key runs 905.
    Press(f, pane, VK_F5, 0);
    EXPECT_TRUE(commands.empty()) << "F5 in the quick view is the viewer's";

    f.LeftList->SetFocus();
    // Given to AppMessage directly, as the application's filter would get it. The window in the
    // message tells the filter where the key was going, and true means the filter has dealt with
    // it.
    MSG tab{f.LeftList->Handle(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(f.AppMessage(tab));
    EXPECT_TRUE(pane->Focused());
    const TColor active = f.RightPath->Color();
    EXPECT_NE(active, f.LeftPath->Color()) << "the quick view's side is coloured";
    // The same Tab, now addressed to the pane, goes the other way and brings the focus back to the
    // list.
    tab.hwnd = paneWindow;
    EXPECT_TRUE(f.AppMessage(tab));
    EXPECT_TRUE(f.LeftList->Focused());
    EXPECT_EQ(f.LeftPath->Color(), active);
    // Which window an arrow is meant for decides: the filter takes the one for the pane and lets
    // the one for the list pass.
    MSG arrow{paneWindow, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
    EXPECT_TRUE(f.AppMessage(arrow));
    arrow.hwnd = f.LeftList->Handle();
    EXPECT_FALSE(f.AppMessage(arrow)) << "an arrow for a list is the list's";
    CloseQuickView();
    tab.hwnd = f.LeftList->Handle();
    EXPECT_FALSE(f.AppMessage(tab)) << "without the quick view Tab is no concern of the filter";
}

}  // namespace
