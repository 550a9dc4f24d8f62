// The lists' mouse: clicks, Ctrl and Shift clicks, the right button that selects or opens the
// context menu, double and single clicks that open, the delayed rename and the start of a drag,
// all driven by the mouse messages a list receives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include <set>

#include "mainwin/maintimer.h"
#include "foundation/panelmouse.h"
#include "foundation/startconfig.h"
#include "foundation/mainport.h"
#include "listworld.h"
#include "mainwin/ctxmenu.h"
#include "mainwin/maintimers.h"
#include "panels/dropactions.h"
#include "platform/vcl/placement.h"
#include "platform/win16/dropfiles.h"
#include "platform/win16/ticks.h"

namespace {

// Drives the left panel's list by sending it mouse messages and then reading back selection,
// cursor and timers. SendMessage returns once the message is handled, so results can be checked
// without running a message loop. The helpers need the form, so Make comes first.
class ListMouseTest : public ListFormWorld {
protected:
    void SetUp() override
    {
        ListFormWorld::SetUp();
        // Gives f10.txt to f21.txt. Starting at 10 keeps two digits in the names, so text order
        // and number order agree and Entry(2) to Entry(6) are neighbouring rows, as the Shift
        // click and the right-button drag need.
        for (int i = 0; i < 12; ++i)
            world.Write("f" + std::to_string(10 + i) + ".txt");
        world.Write("sub/inner.txt");
    }
    void TearDown() override
    {
        // These settings outlive the test, so a value left here would change how the next one's
        // clicks are read. UseRightButton goes back to true although Make switches it off.
        UseRightButton = true;
        SingleClickStart = false;
        InplaceRename = false;
        ActivationRereadPending = 0;
        kvwin::ClearDragInputs();
        ListFormWorld::TearDown();
    }
    TKORVANE& Make()
    {
        TKORVANE& f = MakeOn("C:\\");
        // Puts the last activation a second back, after MakeOn so that a value set while the form
        // is built does not win.
        LastActivationTime = GetTickCount() - 1000;
        UseRightButton = false;
        SingleClickStart = false;
        InplaceRename = false;
        return f;
    }
    // Entry(3) looks up f13.txt. Asking the list for the row keeps the tests independent of where
    // the folder sub is sorted among the files.
    int Entry(int n) { return IndexOf(LeftPanel, ("f" + std::to_string(10 + n) + ".txt").c_str()); }
    // Gives the middle of a row in the list's client coordinates, moved by dx and dy. A row from x
    // 0 to 200 and y 32 to 48 gives (100, 40).
    POINT At(int index, int dx = 0, int dy = 0)
    {
        RECT r{};
        PanelListItemRect(LeftPanel, index, r);
        return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
    }
    void Send(UINT message, POINT p, WPARAM keys = 0)
    {
        SendMessage(form->ListOf(LeftPanel)->Handle(), message, keys, MakePointParam(p.x, p.y));
    }
    // Moves the real cursor, which takes screen coordinates, and sends no message. The drag tests
    // add a WM_MOUSEMOVE at the same point, so that cursor position and message agree.
    void MouseTo(POINT client)
    {
        const TPoint s = form->ListOf(LeftPanel)->ClientToScreen(TPoint{client.x, client.y});
        QCursor::setPos(s.x, s.y);
    }
    void Click(int index, int dx = 0)
    {
        Send(WM_LBUTTONDOWN, At(index), MK_LBUTTON);
        Send(WM_LBUTTONUP, At(index, dx));
    }
    std::set<int> Selected()
    {
        std::set<int> out;
        for (int i = 0; i < PanelListCount(LeftPanel); ++i)
            if (PanelListIsSelected(LeftPanel, i))
                out.insert(i);
        return out;
    }
    // A drag that the mouse starts runs the form's own drag loop. Esc, queued for it, ends that
    // drag at once, and a mark queued after the Esc is left over: the Esc taken means a drag ran.
    void QueueDragEnd()
    {
        kvwin::ClearDragInputs();
        kvwin::PushDragInput({kvwin::DragInput::KeyDown, POINT{}, VK_ESCAPE});
        kvwin::PushDragInput({kvwin::DragInput::KeyUp, POINT{}, VK_ESCAPE});
    }
    // If no drag ran, the KeyDown is still in front and the answer is 0; if the drag loop took it,
    // the KeyUp is next and the answer is 1. Looking empties the queue, so QueueDragEnd has to be
    // called again before the next count.
    int DragsRun()
    {
        const kvwin::DragInput next = kvwin::NextDragInput(0);
        kvwin::ClearDragInputs();
        return next.kind == kvwin::DragInput::KeyUp ? 1 : 0;
    }
};

TEST_F(ListMouseTest, ClicksCtrlClicksAndShiftClicksSelectAsATable)
{
    Make();
    struct Row {
        const char* what;
        bool rightSelects;
        std::vector<int> before;   // selected before (entry numbers)
        int caret;                 // the cursor before
        std::vector<std::pair<int, int>> clicks;   // entry, modifier (0, VK_CONTROL, VK_SHIFT)
        std::vector<int> after;
    };
    const Row rows[] = {
        {"a click moves the cursor only", false, {}, 0, {{3, 0}}, {}},
        {"a click on one of several selected keeps only it", false, {1, 2, 3}, 0, {{2, 0}}, {2}},
        {"a Ctrl click on a selected one deselects it", false, {1, 2, 3}, 0, {{2, VK_CONTROL}}, {1, 3}},
        {"a Ctrl click keeps the one selected before", false, {1}, 1, {{4, VK_CONTROL}}, {1, 4}},
        {"the first Ctrl click takes the cursor entry along", false, {}, 1, {{4, VK_CONTROL}}, {1, 4}},
        {"a Shift click selects from the anchor", false, {}, 0, {{2, 0}, {6, VK_SHIFT}}, {2, 3, 4, 5, 6}},
        {"with the right button selecting a click keeps the selection", true, {1}, 0, {{3, 0}}, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UseRightButton = row.rightSelects;
        // Rows share one form, so the mouse state, the selection (-1 clears it whole) and the
        // cursor are set afresh before the clicks.
        ResetListMouse();
        PanelListSelect(LeftPanel, false, -1);
        for (int n : row.before)
            PanelListSelect(LeftPanel, true, Entry(n));
        PanelListSetCaret(LeftPanel, Entry(row.caret));
        for (const auto& [n, key] : row.clicks) {
            // The modifier is held in the key state and not in the message, whose keys are
            // MK_LBUTTON alone. In the Shift row entry 2 is clicked plainly and becomes the
            // anchor, then Shift on entry 6 gives 2 to 6.
            if (key != 0)
                kvwin::SetKeyDown(key, true);
            Click(Entry(n));
            if (key != 0)
                kvwin::SetKeyDown(key, false);
        }
        std::set<int> expected;
        for (int n : row.after)
            expected.insert(Entry(n));
        EXPECT_EQ(Selected(), expected);
        EXPECT_EQ(PanelListCaretIndex(LeftPanel), Entry(row.clicks.back().first));
        EXPECT_FALSE(PanelMouse.MousePressed);
    }
}

TEST_F(ListMouseTest, ADoubleClickOpensAndKillsTheRenameThatASecondClickArmed)
{
    TKORVANE& f = Make();
    InplaceRename = true;
    Click(Entry(2));
    EXPECT_FALSE(f.TimerRunning(2)) << "the first click only moves the cursor";
    Click(Entry(2));
    EXPECT_TRUE(f.TimerRunning(2)) << "a click on the cursor entry arms the rename";
    Send(WM_LBUTTONDBLCLK, At(Entry(2)), MK_LBUTTON);
    EXPECT_FALSE(f.TimerRunning(2)) << "the double click opens instead";
    // The rename itself: the timer's end with the mouse still over the cursor entry.
    Click(Entry(4));
    Click(Entry(4));
    ASSERT_TRUE(f.TimerRunning(2));
    // The click messages do not move the real cursor, and the rename depends on its being over the
    // entry when the delay ends.
    MouseTo(At(Entry(4)));
    HandleMainTimer(f.Handle(), 2);
    EXPECT_TRUE(f.W_InPlaceEdit->Visible());
    EXPECT_EQ(f.W_InPlaceEdit->Text(), "f14.txt");
    f.W_InPlaceEdit->Hide();
    // A double click on a folder enters it.
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "sub"));
    Send(WM_LBUTTONDBLCLK, At(IndexOf(LeftPanel, "sub")), MK_LBUTTON);
    EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\sub\\");
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "nothing in the folder entered is selected by the click";
}

TEST_F(ListMouseTest, ASingleClickOpensWhenItDidNotMoveAndHoveringMovesTheCursor)
{
    TKORVANE& f = Make();
    SingleClickStart = true;
    const int sub = IndexOf(LeftPanel, "sub");
    Send(WM_MOUSEMOVE, At(Entry(5)));
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), Entry(5)) << "the cursor follows the mouse";
    // Here the release lies 5 pixels beside the press, in the next click 4, which fixes the limit
    // between the two.
    Click(sub, 5);
    EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\") << "a click that moved 5 pixels does not open";
    Click(sub, 4);
    EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\sub\\");
    (void)f;
}

TEST_F(ListMouseTest, ADragStartsAfterHalfARowAnd125Milliseconds)
{
    Make();
    RECT row{};
    PanelListItemRect(LeftPanel, 0, row);
    const int half = (row.bottom - row.top) / 2;
    struct Step {
        DWORD since;
        int dy;
        bool drags;
    };
    // The first step is far enough but too early, the second late enough but exactly at half a
    // row, the third passes both limits. With a row of 16 pixels half is 8, so 8 do not drag and 9
    // do.
    for (const Step& s : {Step{100, half + 1, false}, Step{150, half, false}, Step{150, half + 1, true}}) {
        SCOPED_TRACE(std::to_string(s.since) + " ms, " + std::to_string(s.dy) + " px");
        QueueDragEnd();
        PanelListSelect(LeftPanel, true, Entry(3));
        const POINT down = At(Entry(3));
        Send(WM_LBUTTONDOWN, down, MK_LBUTTON);
        kvwin::SetKeyDown(VK_LBUTTON, true);
        // Backdates the press instead of sleeping. It has to follow WM_LBUTTONDOWN so that it
        // replaces the time the press itself leaves.
        ListMouse.pressTime = GetTickCount() - s.since;
        MouseTo(POINT{down.x, down.y + s.dy});
        Send(WM_MOUSEMOVE, POINT{down.x, down.y + s.dy}, MK_LBUTTON);
        EXPECT_EQ(DragsRun(), s.drags ? 1 : 0);
        kvwin::SetKeyDown(VK_LBUTTON, false);
        Send(WM_LBUTTONUP, POINT{down.x, down.y + s.dy});
    }
    // A press right after the program came back (its panels being re-read) tracks nothing.
    QueueDragEnd();
    // Half a second and three rows are well past both limits, so the pending re-read alone holds
    // the drag back.
    ActivationRereadPending = 1;
    Send(WM_LBUTTONDOWN, At(Entry(3)), MK_LBUTTON);
    kvwin::SetKeyDown(VK_LBUTTON, true);
    ListMouse.pressTime = GetTickCount() - 500;
    MouseTo(At(Entry(6)));
    Send(WM_MOUSEMOVE, At(Entry(6)), MK_LBUTTON);
    EXPECT_EQ(DragsRun(), 0);
    EXPECT_FALSE(PanelMouse.MousePressed);
}

TEST_F(ListMouseTest, TheRightButtonSelectsAndItsHoldOpensTheMenu)
{
    TKORVANE& f = Make();
    std::vector<std::string> menus;
    // Records the first item's text, by which the checks tell the menus apart, and returns 0 so
    // that no command is chosen.
    kvwin::SetTrackPopupHook([&](const std::vector<kvwin::TrackItem>& items) {
        menus.push_back(items.front().text);
        return 0u;
    });
    UseRightButton = true;
    // A short press toggles the entry; the release stops the hold.
    Send(WM_RBUTTONDOWN, At(Entry(2)), MK_RBUTTON);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, Entry(2)));
    EXPECT_TRUE(f.TimerRunning(3));
    Send(WM_RBUTTONUP, At(Entry(2)));
    EXPECT_FALSE(f.TimerRunning(3));
    // A drag with the right button selects the rows it passes.
    Send(WM_RBUTTONDOWN, At(Entry(4)), MK_RBUTTON);
    kvwin::SetKeyDown(VK_RBUTTON, true);
    MouseTo(At(Entry(7)));
    // One message jumps from entry 4 to entry 7, so rows 5 and 6 are selected without the mouse
    // having been reported over them. Entry 2 stays selected from the short press.
    Send(WM_MOUSEMOVE, At(Entry(7)), MK_RBUTTON);
    EXPECT_FALSE(f.TimerRunning(3)) << "moving ends the hold";
    kvwin::SetKeyDown(VK_RBUTTON, false);
    Send(WM_RBUTTONUP, At(Entry(7)));
    EXPECT_EQ(Selected(), (std::set<int>{Entry(2), Entry(4), Entry(5), Entry(6), Entry(7)}));
    // Held in place: the menu opens over the selection.
    Send(WM_RBUTTONDOWN, At(Entry(9)), MK_RBUTTON);
    ASSERT_TRUE(f.TimerRunning(3));
    HandleMainTimer(f.Handle(), 3);
    EXPECT_EQ(menus, std::vector<std::string>{"6 files"});
    EXPECT_FALSE(f.TimerRunning(3));
    // Without right-button selection a right click puts the cursor there and the menu follows the release.
    UseRightButton = false;
    menus.clear();
    Send(WM_RBUTTONDOWN, At(Entry(1)), MK_RBUTTON);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), Entry(1));
    // Here the release starts timer 3, while with right-button selection the press starts it and
    // the release stops it.
    Send(WM_RBUTTONUP, At(Entry(1)));
    ASSERT_TRUE(f.TimerRunning(3));
    HandleMainTimer(f.Handle(), 3);
    EXPECT_EQ(menus, std::vector<std::string>{"f11.txt"});
    EXPECT_TRUE(Selected().empty()) << "the entry was selected only for the menu";
}

// The same handlers reached by the mouse events Qt delivers to the list.
TEST_F(ListMouseTest, QtsOwnMouseEventsReachTheHandlers)
{
    Make();
    QWidget* widget = form->ListOf(LeftPanel)->Widget();
    // Goes from list client to screen to widget coordinates, since the widget's origin need not be
    // that of the client area. For a release Qt reports the buttons still held afterwards, hence
    // none.
    auto send = [&](QEvent::Type type, int index) {
        const POINT client = At(index);
        const TPoint screen = form->ListOf(LeftPanel)->ClientToScreen(TPoint{client.x, client.y});
        const QPointF global(screen.x, screen.y);
        const QPointF local = widget->mapFromGlobal(global);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    PanelListSelect(LeftPanel, true, Entry(1));
    PanelListSelect(LeftPanel, true, Entry(2));
    send(QEvent::MouseButtonPress, Entry(2));
    send(QEvent::MouseButtonRelease, Entry(2));
    EXPECT_EQ(Selected(), std::set<int>{Entry(2)}) << "a click on one of the selected keeps only it";
    const int sub = IndexOf(LeftPanel, "sub");
    send(QEvent::MouseButtonPress, sub);
    send(QEvent::MouseButtonRelease, sub);
    send(QEvent::MouseButtonDblClick, sub);
    send(QEvent::MouseButtonRelease, sub);
    EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\sub\\");
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
}

}  // namespace

namespace {

// The form names the control under a dropped point: the function-key buttons, the command line
// (where the drop writes the entry's name) and the drive lists; elsewhere nothing.
TEST_F(ListMouseTest, ADropFindsTheFormsControlsAndTheCommandLineTakesTheName)
{
    TKORVANE& f = Make();
    ASSERT_TRUE(MainFormPort().controlAt);
    auto centre = [](const TControl* c) {
        const TPoint p = c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2});
        return POINT{p.x, p.y};
    };
    // LeftPath is a control of the form too, but a drop has no use for it, so it must give
    // Nothing.
    const struct {
        const TControl* control;
        TMainFormSpot spot;
    } rows[] = {
        {f.idbDelete, TMainFormSpot::DeleteButton}, {f.idbList, TMainFormSpot::ViewButton},
        {f.idbEdit, TMainFormSpot::EditButton},     {f.CmdLine, TMainFormSpot::CommandLine},
        {f.RightDrives, TMainFormSpot::DriveCombo}, {f.LeftPath, TMainFormSpot::Nothing},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MainFormPort().controlAt(centre(r.control)).Spot, r.spot) << r.control->Name;
    EXPECT_EQ(MainFormPort().controlAt(centre(f.RightDrives)).Side, RightPanel);
    PanelListSetCaret(LeftPanel, Entry(3));
    f.CmdLine->SetText("edit ");
    // What is dropped is the entry under the left cursor, f13.txt. Its name goes behind the text
    // already there, with a blank after it that separates whatever follows.
    DropInsideMainWindow(f.Handle(), 10, centre(f.CmdLine));
    EXPECT_EQ(f.CmdLine->Text(), "edit F13.TXT ") << "the short name, as a drop writes it";
}

}  // namespace
