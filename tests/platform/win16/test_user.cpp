// Windows, key state, message boxes, the clipboard and system information, as the program
// expects them of Windows.
#include "platform/win16/clipboard.h"
#include "platform/win16/dropfiles.h"
#include "platform/win16/globalmem.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/screensize.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// Calls the Win16 functions as the program would and checks their return values, buffers and
// message order, on bare handles as well as on handles tied to Qt widgets. Tests that need Qt call
// App() first and share its one application object. MessageBox returns only when its box is
// answered, so those tests first start a timer that fires inside the box's own loop, notes what is
// shown and answers it. The system-information tests run in a world of their own, whose home
// folder decides the paths they expect.
QApplication& App()
{
    // Static because QApplication keeps a reference to argc and uses argv for its whole life.
    static int argc = 1;
    static char name[] = "test_user";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own statics go first at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Global because a window procedure is a plain function and has no other way to reach the test.
std::vector<UINT> gClassMessages;
// Notes each message before acting on it. The 1 is CreateWindow's last argument, which arrives
// here as the lParam of WM_CREATE, so a test can choose to have its window refused.
LRESULT ClassProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    gClassMessages.push_back(m);
    if (m == WM_CREATE && l == 1)
        return -1;  // refuses to be created
    return DefWindowProc(h, m, w, l);
}

TEST(Windows, RegisteredClassAndCreation)
{
    WNDCLASS wc;
    wc.lpfnWndProc = &ClassProc;
    wc.lpszClassName = "TKvClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0) << "a name registers once";
    // Cleared so that the front entry checked below belongs to this creation.
    gClassMessages.clear();
    // The class is found whatever the case of its name, but the window keeps the spelling
    // registered: GetClassName below gives the 8 characters of TKvClass.
    const HWND h = CreateWindow("tkvclass", "Title", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(gClassMessages.front(), WM_CREATE);
    // The 1 makes ClassProc answer WM_CREATE with -1, and the caller gets no window; an unknown
    // class gives 0 as well.
    EXPECT_EQ(CreateWindow("TKvClass", "", 0, 0, 0, 1, 1, 0, 0, 0, reinterpret_cast<LPVOID>(1)), 0u);
    EXPECT_EQ(CreateWindow("TNoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);

    char buf[16];
    // The filler shows how far the call writes: with a size of 4 it puts "Tit" and the zero in
    // bytes 0 to 3 and leaves byte 4 alone.
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(GetWindowText(h, buf, 4), 3) << "cut to the buffer, zero-ended";
    EXPECT_STREQ(buf, "Tit");
    EXPECT_EQ(buf[4], '#');
    // The same text goes through messages: WM_GETTEXT takes the buffer size as wParam and returns
    // the length without the zero, 3 for "New".
    EXPECT_EQ(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("New")), TRUE);
    EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof(buf), reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_STREQ(buf, "New");
    EXPECT_EQ(GetClassName(h, buf, sizeof(buf)), 8);
    EXPECT_STREQ(buf, "TKvClass");
    // Class and title are both compared without regard to case, and a null for either matches any.
    EXPECT_EQ(FindWindow("TKVCLASS", "new"), h);
    EXPECT_EQ(FindWindow("TKvClass", nullptr), h);
    EXPECT_EQ(FindWindow(nullptr, "New"), h);

    // The child has the class name but a null procedure instead of ClassProc, so the messages
    // recorded at the close are the parent's alone.
    const HWND child = kvwin::CreateHandle("TKvClass", "New", nullptr, h);
    SetWindowLong(child, GWL_STYLE, WS_CHILD);
    gClassMessages.clear();
    SendMessage(h, WM_CLOSE, 0, 0);  // DefWindowProc destroys
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(child)) << "children go with their parent";
    // WM_CLOSE comes first, and the destruction it leads to sends WM_DESTROY before WM_NCDESTROY.
    EXPECT_EQ(gClassMessages, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_TRUE(UnregisterClass("TKvClass", 0));
}

// EnumWindows lists the top-level windows, the one on top first: a window comes on top when it
// is made or brought to the top; children are not listed; a FALSE answer stops the list.
TEST(Windows, EnumWindowsGoesDownTheZOrder)
{
    auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
    const HWND a = kvwin::CreateHandle("KvZ", "a", proc);
    const HWND b = kvwin::CreateHandle("KvZ", "b", proc);
    // Made between b and c, so a child listed by mistake would show up in the middle of the
    // expected order.
    const HWND child = kvwin::CreateHandle("KvZ", "child", proc, a);
    const HWND c = kvwin::CreateHandle("KvZ", "c", proc);
    struct Seen {
        std::vector<HWND> windows;
        size_t stopAfter = SIZE_MAX;
    };
    // Runs one enumeration and returns the test's own windows in the order seen. Windows left by
    // other tests are dropped, but the child passes the filter, so that listing it would fail the
    // comparison.
    auto listed = [&](size_t stopAfter) {
        Seen seen;
        seen.stopAfter = stopAfter;
        EnumWindows(
            [](HWND h, LPARAM l) -> BOOL {
                // The callback captures nothing, as EnumWindows takes a plain function; its state
                // travels through the LPARAM.
                auto* s = reinterpret_cast<Seen*>(l);
                s->windows.push_back(h);
                // The window is added before the count is compared: with stopAfter 1 the first
                // window makes 1 < 1 false, and the list ends there.
                return s->windows.size() < s->stopAfter ? TRUE : FALSE;
            },
            reinterpret_cast<LPARAM>(&seen));
        std::vector<HWND> ours;
        for (HWND h : seen.windows)
            if (h == a || h == b || h == c || h == child)
                ours.push_back(h);
        return ours;
    };
    EXPECT_EQ(listed(SIZE_MAX), (std::vector<HWND>{c, b, a}));
    BringWindowToTop(a);
    EXPECT_EQ(listed(SIZE_MAX), (std::vector<HWND>{a, c, b}));
    // Works only because a has just been brought to the top: the single window seen is then
    // certain to be one of the test's own.
    EXPECT_EQ(listed(1), (std::vector<HWND>{a})) << "FALSE stops the list";
    // The child is not in this list because it goes with its parent a.
    for (HWND h : {a, b, c})
        DestroyWindow(h);
}

TEST(Windows, ShowStatesFollowTheWidget)
{
    App();
    QWidget w;
    const HWND h = kvwin::CreateHandle("TKORVANE", "Korvane", nullptr, 0, &w);
    EXPECT_FALSE(IsWindowVisible(h));
    // Minimizing has to show both in IsIconic and in the style bits, since a caller may read
    // either.
    ShowWindow(h, SW_SHOWMINNOACTIVE);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_MINIMIZE);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(w.isVisible());
    // EnableWindow returns the state before the call, as whether the window was disabled: FALSE
    // the first time, TRUE the second.
    EXPECT_FALSE(EnableWindow(h, FALSE)) << "was enabled";
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(EnableWindow(h, TRUE)) << "was disabled";
    EXPECT_EQ(GetLastActivePopup(h), h);
    // Owned by h. Until it is made active, h counts as its own last popup; afterwards the popup is
    // the answer, and once h is destroyed the answer is 0.
    const HWND popup = kvwin::CreateHandle("TDialog", "", nullptr, h);
    kvwin::SetActiveHandle(popup);
    EXPECT_EQ(GetLastActivePopup(h), popup);
    EXPECT_EQ(kvwin::HandleOfWidget(&w), h);
    DestroyWindow(h);
    EXPECT_EQ(GetLastActivePopup(h), 0u);
}

TEST(KeyState, FilterFollowsKeysAndButtons)
{
    App();
    // sendEvent runs the application's event filters before it returns, so the key state can be
    // read right after each event, and the widget need not be shown.
    kvwin::InstallKeyStateFilter();
    QWidget w;
    GetAsyncKeyState(VK_ESCAPE);  // forget earlier presses
    EXPECT_EQ(GetKeyState(VK_ESCAPE) & 0x8000, 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &down);
    EXPECT_NE(GetKeyState(VK_ESCAPE) & 0x8000, 0);
    // 0x8000 says the key is down, 0x0001 that it was pressed since the last question. Asking uses
    // up the low bit, so the second answer is 0x8000 alone. The mask drops the sign extension of a
    // negative SHORT.
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0xFFFF, 0x8001) << "down, pressed since last asked";
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0xFFFF, 0x8000);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &up);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(&w, &f5);
    EXPECT_NE(GetKeyState(VK_F1 + 4) & 0x8000, 0);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0) << "modifiers come with the event";
    EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
    // Shift and Control never had key events of their own here: the release carries no modifiers,
    // and that alone has to let Shift go.
    QKeyEvent f5up(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&w, &f5up);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

    QKeyEvent caps(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    QKeyEvent capsUp(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
    // Compared with the bit found rather than with 0, as the toggle may already be set; a press
    // and its release together flip it once.
    const SHORT before = GetKeyState(VK_CAPITAL) & 1;
    QApplication::sendEvent(&w, &caps);
    QApplication::sendEvent(&w, &capsUp);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before) << "a toggle key flips its low bit";

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    EXPECT_NE(GetAsyncKeyState(VK_RBUTTON) & 0x8000, 0);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON) & 0x8000, 0);

    struct Row { int qt; int vk; };
    // Letters and digits have their character codes as virtual keys, and the function keys count
    // up from VK_F1, so F12 is VK_F1 + 11.
    for (Row r : {Row{Qt::Key_A, 'A'}, Row{Qt::Key_7, '7'}, Row{Qt::Key_Left, VK_LEFT},
                  Row{Qt::Key_PageDown, VK_NEXT}, Row{Qt::Key_F12, VK_F1 + 11},
                  Row{Qt::Key_Return, VK_RETURN}, Row{Qt::Key_Alt, VK_MENU}})
        EXPECT_EQ(kvwin::VirtualKeyOfQtKey(r.qt), r.vk) << r.qt;
}

// The drag loop takes the mouse and the keys for itself while a drag runs; the key state still
// follows them, or the button released at the drop would stay held afterwards.
TEST(KeyState, WhatTheDragLoopTakesStillChangesTheKeyState)
{
    App();
    kvwin::InstallKeyStateFilter();
    // Inputs left from an earlier drag would otherwise come out of NextDragInput ahead of those
    // posted here.
    kvwin::ClearDragInputs();
    QWidget w;
    kvwin::SetKeyDown(VK_LBUTTON, true);  // the press that began the drag
    // Posted, not sent, so that the event stays queued until NextDragInput waits for it. The queue
    // takes ownership, hence the new.
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_EQ(kvwin::NextDragInput(5000).kind, kvwin::DragInput::KeyDown);
    EXPECT_TRUE(kvwin::KeyHeld(VK_SHIFT)) << "a copy turned into a move as the drag goes on";
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                                                    Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier));
    EXPECT_EQ(kvwin::NextDragInput(5000).kind, kvwin::DragInput::LeftUp);
    EXPECT_FALSE(kvwin::KeyHeld(VK_LBUTTON)) << "the drop's release";
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_EQ(kvwin::NextDragInput(5000).kind, kvwin::DragInput::KeyUp);
    EXPECT_FALSE(kvwin::KeyHeld(VK_SHIFT));
    kvwin::ClearDragInputs();
}

// The answers of the buttons the box shows (sorted), once it is up; the box is then answered
// with the first of them.
void ReadTheButtonsWhenUp(std::vector<int>& shown, int& pressed)
{
    // Returns before any box exists: the timer fires once MessageBox runs its loop. The caller's
    // two variables are held by reference and must live until the box has closed.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown, &pressed] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No visible box yet; the next timeout looks again.
        if (box == nullptr || !box->isVisible())
            return;
        // Stopped before the click, so that it cannot fire again for a later box. The timer is
        // inside its own signal here, so it is deleted later and not at once.
        poll->deleteLater();
        poll->stop();
        const std::pair<QMessageBox::StandardButton, int> answers[] = {
            {QMessageBox::Ok, IDOK},     {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
            {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
            {QMessageBox::No, IDNO}};
        for (QAbstractButton* b : box->buttons())
            for (const auto& [button, id] : answers)
                if (box->standardButton(b) == button)
                    shown.push_back(id);
        std::sort(shown.begin(), shown.end());
        // The lowest id is taken: for Yes, No and Cancel the sorted list is 2, 6, 7, so Cancel is
        // pressed.
        pressed = shown.empty() ? 0 : shown.front();
        for (QAbstractButton* b : box->buttons())
            for (const auto& [button, id] : answers)
                if (id == pressed && box->standardButton(b) == button) {
                    // The click ends the box, so the walk over its buttons stops at once.
                    b->click();
                    return;
                }
    });
    poll->start(0);
}

TEST(MessageBoxes, ButtonSetsAndCaption)
{
    App();
    struct Row { UINT type; std::vector<int> ids; };
    // Icon and default-button flags are mixed into some rows, to show that they leave the set of
    // buttons alone.
    const std::vector<Row> rows = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}},
        {MB_RETRYCANCEL | MB_ICONHAND, {IDRETRY, IDCANCEL}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<int> shown;
        // No button has the id -1, so an answer that never came through the timer cannot match.
        int pressed = -1;
        ReadTheButtonsWhenUp(shown, pressed);
        const int answer = MessageBox(0, "Buttons", "Box", rows[i].type);
        // Sorted like the ids read from the box, as the table lists them in reading order: 6, 7, 2
        // becomes 2, 6, 7.
        std::vector<int> wanted = rows[i].ids;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(answer, pressed) << "the answer of the button pressed";
    }
    std::string caption, text;
    kvwin::SetApplicationTitle("Korvane");
    // With a hook set, its return value is the answer and no timer is needed. It refers to locals
    // of this test, so it has to be taken out again before they go.
    kvwin::SetMessageBoxHook([&](HWND, const std::string& t, const std::string& c, UINT) {
        text = t;
        caption = c;
        return IDNO;
    });
    EXPECT_EQ(MessageBox(0, "Debug", nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(caption, "Korvane") << "no caption: the program's title";
    EXPECT_EQ(text, "Debug");
    MessageBox(0, "x", "Own", MB_OK);
    EXPECT_EQ(caption, "Own");
    kvwin::SetMessageBoxHook(nullptr);
    EXPECT_TRUE(MessageBeep(MB_ICONHAND));
}

// Windows breaks a box's line at a CR alone as at an LF or a CR LF; the texts of the program's
// messages break their lines with a lone CR.
TEST(MessageBoxes, ACarriageReturnBreaksTheLine)
{
    App();
    struct Row { const char* text; QString shown; };
    // Only CR followed by LF counts as one break. In "\n\r" the LF and the CR each make their own,
    // which gives two.
    const Row rows[] = {
        {"one\rtwo", "one\ntwo"},
        {"one\r\ntwo", "one\ntwo"},
        {"one\ntwo", "one\ntwo"},
        {"one\r\rtwo\r", "one\n\ntwo\n"},
        {"one\n\rtwo", "one\n\ntwo"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        QString shown;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            poll->deleteLater();
            poll->stop();
            // The text has to be read before the click, as the box closes with it.
            shown = box->text();
            box->buttons().front()->click();
        });
        poll->start(0);
        MessageBox(0, r.text, "Lines", MB_OK);
        EXPECT_EQ(shown, r.shown);
    }
}

// Once a message box is up, the key goes to it (the box runs its own loop).
void PressInTheBoxWhenUp(Qt::Key key)
{
    // The key is captured by value, because this function has returned by the time the timer
    // fires.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, key] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        QTest::keyClick(box, key);
    });
    poll->start(0);
}

// A window with an edit that has its focus, shown and active.
struct FocusedWindow {
    // Declared before edit, whose initializer takes it as parent; Qt then deletes the edit along
    // with the window.
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    HWND handle = 0;
    explicit FocusedWindow(const char* title)
    {
        handle = kvwin::CreateHandle("TForm", title, nullptr, 0, &window);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    // The handle goes first: the window member is destroyed only after this body has run.
    ~FocusedWindow() { DestroyWindow(handle); }
    // Both are asked for, as a window can be active while its focus sits elsewhere or nowhere.
    bool Active() const { return QApplication::activeWindow() == &window && edit->hasFocus(); }
};

// As on Windows, the window that was active gets the activation and its focus back when a box
// closes, whichever window owns the box and however the box is answered.
TEST(MessageBoxes, TheWindowActiveBeforeIsActiveAgainAfterTheBox)
{
    App();
    FocusedWindow main("Main");
    FocusedWindow second("Second");
    struct Row {
        FocusedWindow* active;
        Qt::Key key;
        UINT type;
        int answer;
    };
    // Return presses the default button, Yes in the third row. Escape gives Cancel where there is
    // one, and OK where that is the only button.
    const Row rows[] = {
        {&main, Qt::Key_Return, MB_OK, IDOK},
        {&main, Qt::Key_Escape, MB_YESNOCANCEL, IDCANCEL},
        {&second, Qt::Key_Return, MB_YESNO, IDYES},
        {&second, Qt::Key_Escape, MB_OK, IDOK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.active == &main ? "main" : "second");
        row.active->window.activateWindow();
        // Activation may arrive only with later events, so it is waited for; a box opened too
        // early would find the wrong window active.
        ASSERT_TRUE(QTest::qWaitFor([&] { return row.active->Active(); }));
        PressInTheBoxWhenUp(row.key);
        // The box is owned by main in every row, so the rows with second show that the activation
        // goes back to the window that had it and not to the owner.
        EXPECT_EQ(MessageBox(main.handle, "Question", "Box", row.type), row.answer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row.active->Active(); }));
        EXPECT_EQ(GetActiveWindow(), row.active->handle);
    }
}

// A box with a short text and a long caption is as wide as its caption asks, so that the
// desktop's title bar shows the caption whole; a caption wider than the screen gets the work
// area's width.
TEST(MessageBoxes, TheBoxIsAsWideAsItsCaptionAsks)
{
    App();
    kvwin::SetScreenSizeForTests(1024, 768);
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const std::string caption = "Error connecting to the server: no route to the host's IP!";
    const int wanted = kvwin::MessageBoxCaptionWidth(caption);
    // The bold caption and the bar's icon and three buttons (squares of the bar's height).
    EXPECT_GE(wanted, QFontMetrics(title).horizontalAdvance(QString::fromStdString(caption)) + 4 * 23);
    // 400 wide letters ask for far more than the screen has, so the width is capped at 1024 - 8 =
    // 1016.
    EXPECT_EQ(kvwin::MessageBoxCaptionWidth(std::string(400, 'W')), 1024 - 2 * 4) << "the work area less the frame";

    QRect shown;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        // The box lays itself out again when the desktop asks (a move, a new frame).
        QEvent again(QEvent::LayoutRequest);
        // Sent, so the new layout is done before the geometry is read; a width given to the box
        // only once, on showing, could be lost here.
        QApplication::sendEvent(box, &again);
        shown = box->geometry();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll->start(0);
    EXPECT_EQ(MessageBox(0, "Failed.", caption.c_str(), MB_OK | MB_ICONHAND), IDOK);
    EXPECT_GE(shown.width(), wanted) << "the box widens for its caption";
    EXPECT_GE(shown.left(), 0) << "and stays on the screen";
    EXPECT_LE(shown.right(), 1024);
    kvwin::SetScreenSizeForTests(0, 0);
}

// Makes a block with room for the text and its ending zero, and unlocks it before handing the
// handle to the caller.
HGLOBAL TextBlock(const char* text)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
    std::strcpy(static_cast<char*>(GlobalLock(h)), text);
    GlobalUnlock(h);
    return h;
}

TEST(Clipboard, TextAndOemText)
{
    App();
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0)) << "already open";
    EXPECT_TRUE(EmptyClipboard());
    // The text is UTF-8, where the last letter before ".txt" takes the two bytes C3 A4; read as
    // OEM text below, it is the single byte 84.
    EXPECT_NE(SetClipboardData(CF_TEXT, TextBlock("C:\\Docs\\\r\nC:\\a\xC3\xA4.txt")), 0u);
    const HGLOBAL got = GetClipboardData(CF_TEXT);
    ASSERT_NE(got, 0u);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(got)), "C:\\Docs\\\r\nC:\\a\xC3\xA4.txt");
    const HGLOBAL oem = GetClipboardData(CF_OEMTEXT);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(oem)), "C:\\Docs\\\r\nC:\\a\x84.txt") << "CP437";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GlobalLock(got), nullptr) << "the clipboard's blocks go at close";

    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // The other direction: the OEM bytes 84 and 94 come back as two UTF-8 letters of two bytes
    // each.
    SetClipboardData(CF_OEMTEXT, TextBlock("\x84\x94"));
    EXPECT_STREQ(static_cast<char*>(GlobalLock(GetClipboardData(CF_TEXT))), "\xC3\xA4\xC3\xB6");
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, TextBlock("closed")), 0u) << "only while open";
    // GlobalFree hands the handle back when it fails, and 0 when it has freed the block.
    EXPECT_EQ(GlobalFree(0x12345), 0x12345u) << "not a block";
}

class SystemInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built here and not in the constructor, so that TearDown can end the world while the
        // fixture still exists.
        world.emplace();
        root = world->Home();
    }
    void TearDown() override { world.reset(); }
    std::optional<kvtest::World> world;
    std::string root;
};

TEST_F(SystemInfo, DirectoriesAreWindowsPaths)
{
    char buf[MAX_PATH];
    // The return value leaves out the ending zero when the text fits, here 18; with room for only
    // 5 it is the size to allocate, 19.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof(buf)), std::strlen("C:\\.config\\korvane"));
    EXPECT_STREQ(buf, "C:\\.config\\korvane");
    EXPECT_EQ(GetWindowsDirectory(buf, 5), std::strlen("C:\\.config\\korvane") + 1)
        << "too small: the size needed";
    GetSystemDirectory(buf, sizeof(buf));
    EXPECT_STREQ(buf, "C:\\.config\\korvane\\SYSTEM");
    // The path depends on where the test binary lies, so only the form of the drive and the
    // program's name are checked.
    ASSERT_GT(GetModuleFileName(0, buf, sizeof(buf)), 0);
    EXPECT_EQ(buf[1], ':');
    EXPECT_NE(std::strstr(buf, "test_user"), nullptr);
}

// The Windows directory goes through the drive table: a drive whose root holds it names it, not
// a fixed rule of home on C: and all else on Z:.
TEST_F(SystemInfo, WindowsDirectoryFollowsTheDriveTable)
{
    // Both drives hold the directory: C: would give \.config\korvane, W: only \korvane, and the
    // deeper root wins.
    world->WritePlatformIni("[Drives]\nC=" + root + "\nW=" + root + "/.config\n");
    char buf[MAX_PATH];
    GetWindowsDirectory(buf, sizeof(buf));
    EXPECT_STREQ(buf, "W:\\korvane") << "the deepest drive root that holds it";
    // C: no longer contains the home folder, so Z: at the root is left and the whole path follows
    // it. The new table has to take effect on the very next call.
    world->WritePlatformIni("[Drives]\nC=" + world->Root() + "/elsewhere\nZ=/\n");
    GetWindowsDirectory(buf, sizeof(buf));
    EXPECT_EQ(std::string(buf), "Z:" + [&] {
        std::string p = root + "/.config/korvane";
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }());
}

// The version answers are tested with the version setting (tests/platform/host/test_platformini).
TEST_F(SystemInfo, ErrorModeIsKept)
{
    // Each call returns the mode set before it, so the second both proves that 0x8001 was kept and
    // puts 0 back.
    EXPECT_EQ(SetErrorMode(0x8001), 0u);
    EXPECT_EQ(SetErrorMode(0), 0x8001u);
}

TEST_F(SystemInfo, Environment)
{
    setenv("KV_TEST_VAR", "value 1", 1);
    // Exactly large enough: "value 1" is 7 characters and a zero. With a size of 4 the answer is
    // 8, which counts that zero.
    char buf[8];
    EXPECT_EQ(GetEnvironmentVariable("KV_TEST_VAR", buf, sizeof(buf)), 7u);
    EXPECT_STREQ(buf, "value 1");
    EXPECT_EQ(GetEnvironmentVariable("KV_TEST_VAR", buf, 4), 8u) << "too small: the size needed";
    EXPECT_EQ(GetEnvironmentVariable("KV_NOT_SET_ANYWHERE", buf, sizeof(buf)), 0u);
    bool found = false;
    // The block is a row of zero-ended strings closed by an empty one: each step skips a string
    // and its zero, and the loop ends at the empty string.
    for (const char* p = GetDOSEnvironment(); *p; p += std::strlen(p) + 1)
        found = found || std::strncmp(p, "HOME=", 5) == 0;
    EXPECT_TRUE(found);
}

}  // namespace
