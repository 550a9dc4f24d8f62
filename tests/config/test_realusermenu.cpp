// The Start menu editor in the real main form, chosen with the mouse from the Start menu: an item
// added in the editor is in the Start menu after OK and runs from there.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>

#include "config/usermenudlg.h"
#include "foundation/cmdlist.h"
#include "foundation/commandentry.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "mainwin/realform.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/win16/profile.h"

namespace fs = std::filesystem;

namespace {

// Drives the menu editors through synthesized mouse and key events and checks what they leave
// behind. A test puts the entries it needs into the settings file before Start, queues its answers
// to the coming dialogs, and only then opens the menu, since the dialogs run while the choice is
// being handled. Answers are queued in the order the dialogs appear: the editor first, then the
// box it opens. Results are read back from the settings file, and two tests also run the new item
// from its menu.
class RealUserMenu : public RealFormTest {
protected:
    void SetUp() override
    {
        // First, because the lines below need the world.home that the base sets up.
        RealFormTest::SetUp();
        fs::create_directories(world.home + "/prog");
        // copy_file throws if the target already exists, so this relies on a home folder without
        // an earlier copy.
        fs::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc");
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
    }
    void TearDown() override
    {
        RealFormTest::TearDown();
        // The override outlives the fixture object, so it is cleared here, or later tests in the
        // same run would inherit it.
        kvfoundation::OverrideProgramFileName(std::nullopt);
    }
    // Clicks a title of the menu bar and then the item of this caption in the menu that opens.
    void ChooseFromMenuBar(const std::string& title, const std::string& item)
    {
        QMenuBar* bar = nullptr;
        // There is no break, so with several visible bars the last one found is used.
        for (QMenuBar* b : Korvane->Widget()->findChildren<QMenuBar*>())
            if (b->isVisible())
                bar = b;
        // A failed ASSERT leaves only this helper; the calling test goes on to its own
        // expectations.
        ASSERT_NE(bar, nullptr);
        QAction* top = nullptr;
        // The title is compared with its ampersand, as in "&Start", whereas ChooseInOpenMenu
        // strips ampersands from the item texts.
        for (QAction* a : bar->actions())
            if (a->text().toStdString() == title)
                top = a;
        ASSERT_NE(top, nullptr) << title;
        // Queued ahead of the click, so the choice is already pending if the click does not return
        // until the menu closes. The item is captured by value because the timer fires later.
        QTimer::singleShot(0, [this, item] { ChooseInOpenMenu(item, 0); });
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
        Settle();
    }
    // Polls for the open popup by queueing itself again every 5 ms, up to 400 times, so it waits
    // about two seconds. After that it returns without adding a failure, and the caller's
    // expectations have to show that nothing was chosen.
    void ChooseInOpenMenu(const std::string& caption, int tries)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A popup with no actions yet counts as not open, so a menu that is still being filled is
        // tried again.
        if (menu == nullptr || menu->actions().isEmpty()) {
            if (tries < 400)
                QTimer::singleShot(5, [this, caption, tries] { ChooseInOpenMenu(caption, tries + 1); });
            return;
        }
        for (QAction* a : menu->actions())
            if (a->text().remove('&').toStdString() == caption) {
                // The click can run the whole command, dialogs included, before it returns, so the
                // menu is not touched afterwards.
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no item " << caption;
        // Closes the popup, which would otherwise keep taking the mouse and keyboard input of the
        // rest of the test.
        QTest::keyClick(menu, Qt::Key_Escape);
    }
};

TEST_F(RealUserMenu, AnItemAddedInTheEditorIsInTheStartMenuAfterOk)
{
    // With entry 1 taken, the added item has to become entry 2, and entry 1 must come through the
    // edit unchanged.
    WritePrivateProfileString("user", "menu1", "First", SettingsFilePath);
    WritePrivateProfileString("user", "cmd1", "cm_UnselectAll", SettingsFilePath);
    Write("left/a.txt");
    Start();
    // The command text is typed only after the title box opened by "Add Item..." has been answered
    // by the next line's strokes.
    AnswerNextDialog({realform::Stroke::Click("Add Item..."), "cm_SelectAll", realform::Stroke::Click("OK")});
    AnswerNextDialog({"Select everything", Qt::Key_Return});
    ChooseFromMenuBar("&Start", "Change Start Menu...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "user", EntryKey::Menu, 2), "Select everything");
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "user", EntryKey::Cmd, 2), "cm_SelectAll");
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "user", EntryKey::Cmd, 1), "cm_UnselectAll");
    // An ASSERT, because Items(1) below needs two items. Items counts from 0 and the settings
    // entries from 1, so Items(1) is entry 2.
    ASSERT_GE(Korvane->StartItem()->Count(), 2);
    EXPECT_EQ(Korvane->StartItem()->Items(1)->Caption, "Select everything");
    // Running the item shows that the menu carries the new command as well as its caption: a.txt,
    // the one file written, ends up selected.
    ChooseFromMenuBar("&Start", "Select everything");
    EXPECT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt"}));
}

// The editor's Help button, clicked with the mouse: without a help file the box over the editor
// names the help file it looked for, and the editor stays until it is closed.
TEST_F(RealUserMenu, TheEditorsHelpButtonNamesTheMissingHelpFile)
{
    Start();
    // Cancel is clicked once the box that Help brings up has been closed by the Return queued
    // below.
    AnswerNextDialog({realform::Stroke::Click("Help"), realform::Stroke::Click("Cancel")});
    AnswerNextDialog({Qt::Key_Return});
    ChooseFromMenuBar("&Start", "Change Start Menu...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find(std::string("Cannot find the help file ") + HelpFilePath + "."), std::string::npos)
        << answeredTexts[0];
    EXPECT_EQ(answeredTitles.size(), 2u) << "the editor, then the box over it";
}

// A row dragged down the editor's list with the mouse moves there, passing the rows between; a
// drag back up the list moves it again.
TEST_F(RealUserMenu, ARowDraggedInTheEditorMovesThere)
{
    // Each title gets a command of the same number, so the final check shows whether the two moved
    // together.
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        WritePrivateProfileString("user", ("menu" + n).c_str(), ("Item " + n).c_str(), SettingsFilePath);
        WritePrivateProfileString("user", ("cmd" + n).c_str(), ("cm_" + n).c_str(), SettingsFilePath);
    }
    Start();
    // Builds a stroke that drags between two row indexes, counted from 0 in the order the list has
    // when the stroke runs.
    auto drag = [](int from, int to) {
        return realform::Stroke::Do([from, to](QWidget*) {
            TUSERMENUCHANGE* d = nullptr;
            // Searches from the last form down and stops at the first editor found.
            for (int i = Screen->FormCount() - 1; i >= 0 && d == nullptr; --i)
                d = dynamic_cast<TUSERMENUCHANGE*>(Screen->Forms(i));
            ASSERT_NE(d, nullptr);
            auto middle = [d](int i) {
                const TRect r = d->id_menupoints->ItemRect(i);
                return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            };
            QWidget* list = d->id_menupoints->Widget();
            QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, middle(from));
            // Moves one row at a time, so every row between gets its own mouse event; the row's
            // rectangle is asked for afresh at each step.
            for (int i = from; i != to;) {
                i += to > from ? 1 : -1;
                QTest::mouseMove(list, middle(i));
            }
            QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, middle(to));
        });
    };
    // From 1 2 3 4, moving row 0 to row 2 gives 2 3 1 4; moving row 3 to row 1 then gives 2 4 3 1.
    AnswerNextDialog({drag(0, 2), drag(3, 1), realform::Stroke::Click("OK")});
    ChooseFromMenuBar("&Start", "Change Start Menu...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    std::vector<std::string> titles;
    for (int k = 1; k <= 4; ++k)
        titles.push_back(ReadEntryValue(SettingsFilePath, "user", EntryKey::Menu, k) + "/" +
                         ReadEntryValue(SettingsFilePath, "user", EntryKey::Cmd, k));
    EXPECT_EQ(titles, (std::vector<std::string>{"Item 2/cm_2", "Item 4/cm_4", "Item 3/cm_3", "Item 1/cm_1"}));
}

// A row dragged below the editor's list and held there travels on, the list scrolling with it,
// until it is the last.
TEST_F(RealUserMenu, ARowHeldBelowTheEditorsListTravelsToTheEnd)
{
    // Enough rows that the list cannot show them all, which the scrolling check below depends on.
    for (int k = 1; k <= 30; ++k) {
        const std::string n = std::to_string(k);
        WritePrivateProfileString("user", ("menu" + n).c_str(), ("Item " + n).c_str(), SettingsFilePath);
        WritePrivateProfileString("user", ("cmd" + n).c_str(), ("cm_" + n).c_str(), SettingsFilePath);
    }
    Start();
    AnswerNextDialog({realform::Stroke::Do([](QWidget*) {
                          TUSERMENUCHANGE* d = nullptr;
                          for (int i = Screen->FormCount() - 1; i >= 0 && d == nullptr; --i)
                              d = dynamic_cast<TUSERMENUCHANGE*>(Screen->Forms(i));
                          ASSERT_NE(d, nullptr);
                          QWidget* list = d->id_menupoints->Widget();
                          const TRect r = d->id_menupoints->ItemRect(0);
                          const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                          const QPoint below(from.x(), list->height() + 10);
                          QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, from);
                          // The event below carries only its own position; the cursor is moved
                          // too, so code asking for the cursor position during the hold finds the
                          // same point.
                          QCursor::setPos(list->mapToGlobal(below));
                          QTest::mouseMove(list, below);
                          // No more mouse events are sent while this waits, so the row must travel
                          // on by itself while the button is down. It is an EXPECT, so the button
                          // is still released after a timeout.
                          EXPECT_TRUE(QTest::qWaitFor([d] { return d->Model.entries.back().title == "Item 1"; }, 10000));
                          EXPECT_GT(d->id_menupoints->TopIndex(), 0) << "the list scrolled";
                          QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, below);
                      }),
                      realform::Stroke::Click("OK")});
    ChooseFromMenuBar("&Start", "Change Start Menu...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "user", EntryKey::Menu, 30), "Item 1");
    // The rows that were passed each move up by one, so entry 2 becomes entry 1.
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "user", EntryKey::Menu, 1), "Item 2");
}

// The hotlist's configure item, chosen with the mouse from the hotlist that Ctrl+D opens: the new
// entry is in the hotlist after OK and changes the folder from there.
TEST_F(RealUserMenu, AnEntryAddedInTheHotlistEditorIsInTheHotlist)
{
    // No hotlist entries are written beforehand, so the new one is expected as entry 1.
    AnswerNextDialog({realform::Stroke::Click("Add Item..."), "cd C:\\right", realform::Stroke::Click("OK")});
    AnswerNextDialog({"Right side", Qt::Key_Return});
    Start();
    // Queued before the key press for the same reason as in ChooseFromMenuBar: the press may not
    // return while the hotlist is open.
    QTimer::singleShot(0, [this] { ChooseInOpenMenu("Configure...", 0); });
    Press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTitles.front(), "Change directory menu");
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "DirMenu", EntryKey::Menu, 1), "Right side");
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "DirMenu", EntryKey::Cmd, 1), "cd C:\\right");
    // Opens the hotlist a second time, so the entry has to be found in the menu itself and not
    // just in the settings file.
    QTimer::singleShot(0, [this] { ChooseInOpenMenu("Right side", 0); });
    Press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(PanelPath(ActiveSide()), "C:\\right");
}

}  // namespace
