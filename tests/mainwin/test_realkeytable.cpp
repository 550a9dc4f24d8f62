// The built-in keys pressed on the real window reach their commands: each row presses a key as a
// user does and checks what the user then sees, a dialog that opened (answered with its keys) or
// a panel that changed.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "foundation/commands.h"
#include "mainwin/dispatch.h"
#include "foundation/settings.h"
#include "platform/win16/profile.h"
#include "realform.h"

namespace {

using realform::Stroke;

// Declared ahead because Row's check takes a RealKeyTable& while RealKeyTable is itself
// parameterised by Row, so neither can be defined first without this.
class RealKeyTable;

// One key and what should follow from it. The test queues the answers, presses the key, compares
// the dialog count and the last caption, and runs check at the end.
struct Row {
    const char* note;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The keys that answer each dialog the key opens, in order; none: no dialog.
    std::vector<std::vector<Stroke>> answers;
    // Matched as a substring, and against the last dialog only: Alt+F9 answers two dialogs, so its
    // "a.txt" is looked for in the second one's caption. With nullptr the test also fails if a
    // dialog does open.
    const char* title;  // part of the last dialog's caption; nullptr: no dialog opens
    // Runs after all answers are used up. It may send further keys itself, as the Shift+F6 row
    // does.
    std::function<void(RealKeyTable&)> check;  // what the user sees afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failing case would print the struct's raw bytes in place of the note.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.note;
}

class RealKeyTable : public RealFormTest, public ::testing::WithParamInterface<Row> {
    // A lambda has the access rights of the function it is written in, so this lets the checks
    // inside Rows() use the fixture's non-public members through their RealKeyTable&.
    friend std::vector<Row> Rows();
};

// Called while the tests are being registered, before a fixture object exists, which is why the
// checks capture nothing and get the fixture as an argument. The rows count on the files the test
// body writes: a.txt with "alpha" under the cursor, b.txt and c.dat.
std::vector<Row> Rows()
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Where a row sends End and then Shift+Home, the text already in the field becomes selected
    // and the typed text replaces it.
    return {
        {"F5 copies to the other panel",
         Qt::Key_F5,
         none,
         {{Stroke(Qt::Key_Return)}},
         "Korvane",
         [](RealKeyTable& t) { EXPECT_EQ(t.Read("right/a.txt"), "alpha"); }},
        {"Shift+F5 copies under a new name in the same folder",
         Qt::Key_F5,
         Qt::ShiftModifier,
         {{Stroke(Qt::Key_End), Stroke(Qt::Key_Home, Qt::ShiftModifier), "twin.txt",
           Stroke(Qt::Key_Return)}},
         "Korvane",
         [](RealKeyTable& t) {
             EXPECT_EQ(t.Read("left/twin.txt"), "alpha");
             // A bare name typed in the dialog has to land beside the source, not in the other
             // panel's folder.
             EXPECT_FALSE(t.Exists("right/twin.txt"));
         }},
        {"Alt+F5 packs",
         Qt::Key_F5,
         Qt::AltModifier,
         {{Stroke(Qt::Key_Escape)}},
         "Pack",
         [](RealKeyTable& t) { EXPECT_TRUE(t.Exists("left/a.txt")); }},
        {"F6 moves to the other panel",
         Qt::Key_F6,
         none,
         {{Stroke(Qt::Key_Return)}},
         "Korvane",
         [](RealKeyTable& t) {
             EXPECT_FALSE(t.Exists("left/a.txt"));
             EXPECT_EQ(t.Read("right/a.txt"), "alpha");
         }},
        {"Shift+F6 renames in place",
         Qt::Key_F6,
         Qt::ShiftModifier,
         {},
         nullptr,
         [](RealKeyTable& t) {
             // The new name is typed here and not through the row's answers, because the rename
             // happens without a dialog. End and Shift+Home select the old name first.
             t.Press(Qt::Key_End);
             t.Press(Qt::Key_Home, Qt::ShiftModifier);
             t.Type("renamed.txt");
             t.Press(Qt::Key_Return);
             EXPECT_FALSE(t.Exists("left/a.txt"));
             EXPECT_EQ(t.Read("left/renamed.txt"), "alpha");
         }},
        {"F7 asks for a new folder",
         Qt::Key_F7,
         none,
         {{"made", Stroke(Qt::Key_Escape)}},
         "Korvane",
         [](RealKeyTable& t) {
             // The name was typed but the dialog was left with Escape, so neither the disk nor the
             // panel may show it.
             EXPECT_FALSE(t.Exists("left/made"));
             EXPECT_EQ(t.RowOf(LeftPanel, "made"), -1);
         }},
        {"F8 deletes",
         Qt::Key_F8,
         none,
         {{Stroke(Qt::Key_Return)}},
         "Korvane",
         [](RealKeyTable& t) {
             EXPECT_FALSE(t.Exists("left/a.txt"));
             EXPECT_EQ(t.RowOf(LeftPanel, "a.txt"), -1);
         }},
        {"Alt+F9 unpacks",
         Qt::Key_F9,
         Qt::AltModifier,
         {{Stroke(Qt::Key_Return)}, {Stroke(Qt::Key_Escape)}},
         "a.txt",
         [](RealKeyTable& t) { EXPECT_FALSE(t.Exists("right/a.txt")); }},
        // The Esc that may come while the dialog reads the drive's tree stops the read only; the
        // next one closes the dialog.
        {"Alt+F10 chooses a folder in the tree",
         Qt::Key_F10,
         Qt::AltModifier,
         {{Stroke(Qt::Key_Escape), Stroke(Qt::Key_Escape)}},
         "Directory Tree",
         [](RealKeyTable& t) { EXPECT_EQ(t.PanelPath(LeftPanel), "c:\\left"); }},
        {"Ctrl+R re-reads the panel",
         Qt::Key_R,
         Qt::ControlModifier,
         {},
         nullptr,
         [](RealKeyTable& t) { EXPECT_NE(t.RowOf(LeftPanel, "late.txt"), -1); }},
        {"Ctrl+U swaps the panels",
         Qt::Key_U,
         Qt::ControlModifier,
         {},
         nullptr,
         [](RealKeyTable& t) {
             EXPECT_EQ(t.PanelPath(LeftPanel), "c:\\right");
             EXPECT_EQ(t.PanelPath(RightPanel), "c:\\left");
         }},
        {"Gray + selects by mask",
         Qt::Key_Plus,
         Qt::KeypadModifier,
         {{Stroke(Qt::Key_End), Stroke(Qt::Key_Home, Qt::ShiftModifier), "*.txt",
           Stroke(Qt::Key_Return)}},
         "Expand selection",
         [](RealKeyTable& t) {
             // c.dat is in the same folder and must stay out, which shows that the mask was
             // applied.
             EXPECT_EQ(t.SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt", "b.txt"}));
         }},
        {"Gray - unselects by mask",
         Qt::Key_Minus,
         Qt::KeypadModifier,
         {{Stroke(Qt::Key_End), Stroke(Qt::Key_Home, Qt::ShiftModifier), "a*",
           Stroke(Qt::Key_Return)}},
         "Shrink selection",
         [](RealKeyTable& t) {
             // The test body selected a.txt and b.txt beforehand; "a*" takes a.txt away and leaves
             // b.txt.
             EXPECT_EQ(t.SelectedNames(LeftPanel), std::vector<std::string>{"b.txt"});
         }},
    };
}

TEST_P(RealKeyTable, TheKeyReachesItsCommand)
{
    const Row& r = GetParam();
    SCOPED_TRACE(r.note);
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Write("left/c.dat", "gamma");
    Start();
    ASSERT_EQ(ActiveSide(), LeftPanel);
    CursorTo("a.txt");
    // Written after Start(), so the file is newer than the panel's first listing and the Ctrl+R
    // row has something to find.
    if (r.key == Qt::Key_R)
        Write("left/late.txt");
    // Shrinking needs a selection to work on. The other rows skip this, so their commands start
    // from the cursor on a.txt.
    if (r.key == Qt::Key_Minus) {
        PanelListSelect(LeftPanel, true, RowOf(LeftPanel, "a.txt"));
        PanelListSelect(LeftPanel, true, RowOf(LeftPanel, "b.txt"));
        Settle();
    }
    // One call for each expected dialog, in the order they open. A row without answers queues
    // nothing, and the empty-titles check below covers it.
    for (const std::vector<Stroke>& answer : r.answers)
        AnswerNextDialog(answer);
    Press(r.key, r.modifiers);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
    if (r.title != nullptr) {
        // An ASSERT, because back() on an empty list is undefined. Each row with a title has at
        // least one answer, so equal sizes also mean there is a last title.
        ASSERT_EQ(answeredTitles.size(), r.answers.size());
        EXPECT_NE(answeredTitles.back().find(r.title), std::string::npos) << answeredTitles.back();
    } else {
        EXPECT_TRUE(answeredTitles.empty());
    }
    r.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Keys, RealKeyTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // Test names can't hold the spaces and plus signs of the notes, so
                             // the index is used: row0, row1 and so on. A row inserted in the
                             // middle renumbers those after it.
                             return "row" + std::to_string(info.index);
                         });

// A function-key button clicked with a modifier does what the key with that modifier does.
class RealButtons : public RealFormTest {};

// The program as started has one row for each command number (a second one would be refused
// and reported at start).
TEST_F(RealButtons, TheStartedProgramHasOneRowPerCommand)
{
    Start();
    EXPECT_TRUE(DoubledCommandNumbers().empty());
    // An empty table would have no doubles either, so this shows that the rows were really
    // registered.
    EXPECT_NE(FindCommandRow(CmCopy), nullptr);
}

TEST_F(RealButtons, TheF5ButtonPacksWithAltAndCopiesWithout)
{
    Write("left/a.txt", "alpha");
    TKORVANE& f = Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    QTest::mouseClick(f.idbCopy->Widget(), Qt::LeftButton, Qt::AltModifier);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the pack dialog opened";
    // Compared as a whole list before the second click, so exactly one dialog may have opened so
    // far.
    EXPECT_EQ(answeredTitles, std::vector<std::string>{"Pack files"});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    QTest::mouseClick(f.idbCopy->Widget(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the copy dialog opened";
    EXPECT_EQ(Read("right/a.txt"), "alpha");
}

// The menus show each item's key, right-aligned after its caption, from the key table as it is:
// the built-in keys and the user's [Shortcuts].
class RealMenuKeys : public RealFormTest {
protected:
    // What a menu of the bar shows, opened with Alt and its letter as a user opens it: each
    // item's caption (without "&") with the key shown after it ("" for none).
    std::map<std::string, std::string> MenuShows(char letter)
    {
        std::map<std::string, std::string> shown;
        // Qt's letter keys are consecutive: 'F' - 'A' is 5, and Key_A + 5 is Key_F. The letter
        // must be a capital from A to Z.
        Press(static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // ASSERT_NE can't be used in a function that returns a value, so the failure is recorded
        // and an empty map goes back to the caller.
        if (menu == nullptr) {
            ADD_FAILURE() << "Alt+" << letter << " opened no menu";
            return shown;
        }
        // An action's text is its caption, a tab and the key: "&Pack...\tAlt+F5" gives "Pack..."
        // and "Alt+F5". Without a tab the second section is empty, which yields "".
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                shown[a->text().remove('&').section('\t', 0, 0).toStdString()] = a->text().section('\t', 1).toStdString();
        // The popup has to be closed before the caller opens another menu.
        QTest::keyClick(menu, Qt::Key_Escape);
        Settle();
        return shown;
    }
};

TEST_F(RealMenuKeys, EachItemShowsTheKeyThatRunsItsCommand)
{
    Start();
    struct Item {
        char menu;
        const char* caption;
        const char* key;
    };
    const Item items[] = {
        {'F', "Multi-Rename Tool...", "Ctrl+M"},   {'F', "Pack...", "Alt+F5"},
        {'F', "Quit", "Alt+F4"},                    {'C', "Search...", "Alt+F7"},
        {'C', "CD Tree...", "Alt+F10"},             {'C', "Volume Label...", ""},
        {'N', "FTP New Connection...", "Ctrl+N"},   {'N', "FTP Disconnect", "Ctrl+Shift+F"},
        {'M', "Select All", "Ctrl+A"},              {'M', "Compare Directories", "Shift+F2"},
    };
    std::map<char, std::map<std::string, std::string>> menus;
    for (const Item& item : items) {
        // Several items share a menu, so each menu is opened once and its contents are kept.
        if (menus.count(item.menu) == 0)
            menus[item.menu] = MenuShows(item.menu);
        SCOPED_TRACE(item.caption);
        const auto& shown = menus[item.menu];
        // Stops here if the caption is absent, since at() would throw on the next step.
        ASSERT_EQ(shown.count(item.caption), 1u);
        EXPECT_EQ(shown.at(item.caption), item.key);
    }
}

// A letter typed in an open menu chooses the item whose caption marks it with "&": the menu closes
// and the command runs.
TEST_F(RealMenuKeys, ALetterInAnOpenMenuChoosesItsItem)
{
    Write("left/a.txt");
    Write("left/b.txt");
    Write("left/sub/c.txt");
    Start();
    const std::vector<std::string> files = {"a.txt", "b.txt"};
    struct Letter {
        char menu;
        Qt::Key letter;
        const char* item;
        std::function<bool()> done;
    };
    // The order matters, as each row starts from the state the last one left: Unselect All needs a
    // selection to clear, Compare Directories needs an empty one to fill, and Brief follows Full
    // so that the view has to change.
    const Letter letters[] = {
        {'M', Qt::Key_A, "Select All", [&] { return SelectedNames(LeftPanel) == files; }},
        {'M', Qt::Key_N, "Unselect All", [] { return SelectedNames(LeftPanel).empty(); }},
        {'M', Qt::Key_C, "Compare Directories", [&] { return SelectedNames(LeftPanel) == files; }},
        {'W', Qt::Key_F, "Full", [] { return PanelState[LeftPanel].ViewMode == vmFull; }},
        {'W', Qt::Key_B, "Brief", [] { return PanelState[LeftPanel].ViewMode == vmBrief; }},
    };
    for (const Letter& l : letters) {
        SCOPED_TRACE(l.item);
        Press(static_cast<Qt::Key>(Qt::Key_A + (l.menu - 'A')), Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt+" << l.menu << " opened its menu";
        QTest::keyClick(menu, l.letter);
        Settle();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
        EXPECT_TRUE(l.done());
    }
}

TEST_F(RealMenuKeys, AKeyTheUserBoundShowsOnItsCommandsItemAndNoLongerOnTheOldOne)
{
    // The bindings are written before Start(), so they are in the settings file when the program
    // comes up. One gives its command as a number, the other by name.
    WritePrivateProfileString("Shortcuts", "C+N", "502", SettingsFilePath);
    WritePrivateProfileString("Shortcuts", "AS+M", "cm_MultiRename", SettingsFilePath);
    ShipCommandList();
    Start();
    const auto files = MenuShows('F');
    EXPECT_EQ(files.at("Change Attributes..."), "Ctrl+N");
    EXPECT_EQ(files.at("Multi-Rename Tool..."), "Alt+Shift+M") << "the user's key comes first";
    // By default this item shows Ctrl+N, as the test of the built-in keys expects.
    EXPECT_EQ(MenuShows('N').at("FTP New Connection..."), "") << "Ctrl+N runs another command now";
}

}  // namespace
