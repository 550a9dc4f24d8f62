// The message queue and timers as the program relies on them: posted order, PeekMessage with
// ranges and removal, one WM_TIMER per due timer, the Qt loop dispatching through the filter.
#include "platform/win16/messages.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <vector>

namespace {

// Drives the message queue, its timers and the Qt loop through a test window whose procedure
// records what it receives in seen. One QApplication, made on first use, serves all tests of the
// fixture. Time is gNow, read through FakeClock, so a test makes a timer due by moving gNow
// instead of waiting; only the last test returns to the real clock. PeekMessage and GetMessage
// just fetch, and the procedure runs through SendMessage, DispatchMessage or the Qt loop.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_messages";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own statics go first at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

DWORD gNow = 1000;
DWORD FakeClock() { return gNow; }

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        kvwin::ResetMessageQueueForTests();
        gNow = 1000;
        kvwin::SetTimerClock(&FakeClock);
        wnd = kvwin::CreateHandle("TTest", "Test", [this](HWND h, UINT m, WPARAM w, LPARAM l) {
            seen.push_back({h, m, w, l});
            // The 42 lets a test tell the procedure's own answer from the 0 that a missing window
            // gives.
            return static_cast<LRESULT>(m == WM_USER + 7 ? 42 : 0);
        });
        // Drops whatever reached the procedure during creation, so that tests count from empty.
        seen.clear();
    }
    void TearDown() override
    {
        // The window's procedure captures this fixture, so the window must not outlive it.
        DestroyWindow(wnd);
        kvwin::ResetMessageQueueForTests();
    }
    HWND wnd = 0;
    std::vector<Seen> seen;
};

TEST_F(Messages, SendCallsTheProcedureAtOnce)
{
    EXPECT_EQ(SendMessage(wnd, WM_USER + 7, 1, 2), 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, 1u);
    EXPECT_EQ(seen[0].lParam, 2);
    EXPECT_EQ(SendMessage(0x7777, WM_USER + 7, 0, 0), 0) << "no such window";
}

TEST_F(Messages, PostToMissingWindowFails)
{
    EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0));
    EXPECT_TRUE(PostMessage(0, WM_USER, 0, 0)) << "a thread message";
}

// Each row: the filter of one PeekMessage call over the queue (U+1, U+2, U+3 to wnd, U+5 to the
// thread), the message it finds (0 = none) and the queue left behind.
TEST_F(Messages, PeekMessageTable)
{
    struct Row {
        const char* note;
        HWND hwnd;  // 1 = the test window
        // First and last both 0 mean no range at all, not a range holding only message 0.
        UINT first, last, flags;
        UINT found;
        std::vector<UINT> left;
    };
    const UINT U = WM_USER;
    const std::vector<Row> rows = {
        {"no filter, look only", 0, 0, 0, PM_NOREMOVE, U + 1, {U + 1, U + 2, U + 3, U + 5}},
        {"no filter, remove the first", 0, 0, 0, PM_REMOVE, U + 1, {U + 2, U + 3, U + 5}},
        {"range takes the later one", 0, U + 3, U + 9, PM_REMOVE, U + 3, {U + 1, U + 2, U + 5}},
        {"one-message range", 0, U + 2, U + 2, PM_REMOVE, U + 2, {U + 1, U + 3, U + 5}},
        {"range with nothing", 0, U + 10, U + 20, PM_REMOVE, 0, {U + 1, U + 2, U + 3, U + 5}},
        {"window filter skips thread messages", 1, U + 4, U + 9, PM_REMOVE, 0,
         {U + 1, U + 2, U + 3, U + 5}},
        {"window filter", 1, 0, 0, PM_REMOVE, U + 1, {U + 2, U + 3, U + 5}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << r.note);
        // Each row starts from the same four messages, whatever the row before left.
        kvwin::ResetMessageQueueForTests();
        PostMessage(wnd, U + 1, 0, 0);
        PostMessage(wnd, U + 2, 0, 0);
        PostMessage(wnd, U + 3, 0, 0);
        PostMessage(0, U + 5, 0, 0);
        MSG m;
        // A value no row expects, so a call that reports success without filling in m is noticed.
        m.message = 0xDEAD;
        // In the third row U+1 and U+2 are passed over, and U+3 is taken before U+5, which is in
        // the range too but was posted later.
        const BOOL got = PeekMessage(&m, r.hwnd ? wnd : 0, r.first, r.last, r.flags);
        EXPECT_EQ(got != FALSE, r.found != 0);
        if (r.found != 0)
            EXPECT_EQ(m.message, r.found);
        std::vector<UINT> left;
        // Empties the queue to see what the call left and in which order.
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            left.push_back(m.message);
        EXPECT_EQ(left, r.left);
    }
    EXPECT_TRUE(seen.empty()) << "PeekMessage dispatches nothing";
}

TEST_F(Messages, GetMessageEndsWithQuit)
{
    PostMessage(wnd, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    MSG m;
    EXPECT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(DispatchMessage(&m), 0);
    ASSERT_EQ(seen.size(), 1u);
    // GetMessage returns FALSE for WM_QUIT alone, which ends a message loop; the exit code arrives
    // in wParam.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Messages, WindowTimerFiresOncePerInterval)
{
    ASSERT_EQ(SetTimer(wnd, 5, 100, nullptr), 5u);
    MSG m;
    // 99 of the 100 ms have passed; the next step reaches exactly 100, which already counts as
    // due.
    gNow += 99;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "not due yet";
    gNow += 1;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.hwnd, wnd);
    EXPECT_TRUE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) << "still there after a look";
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "one WM_TIMER per interval";
    // Ten intervals pass unseen, yet just one WM_TIMER follows.
    gNow += 1000;
    EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "missed intervals do not pile up";
    EXPECT_FALSE(PeekMessage(&m, 0, WM_USER, WM_USER + 10, PM_REMOVE)) << "range excludes it";
    EXPECT_TRUE(KillTimer(wnd, 5));
    EXPECT_FALSE(KillTimer(wnd, 5));
    gNow += 1000;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PostedMessagesComeBeforeTimers)
{
    SetTimer(wnd, 1, 10, nullptr);
    // The timer has been due for 40 ms when the message is posted, and still the message goes
    // first.
    gNow += 50;
    PostMessage(wnd, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
}

TEST_F(Messages, SetTimerAgainRestartsTheInterval)
{
    SetTimer(wnd, 2, 100, nullptr);
    gNow += 80;
    SetTimer(wnd, 2, 100, nullptr);
    // 160 ms after the first call but only 80 after the second: had the second call not restarted
    // the interval, the timer would fire now.
    gNow += 80;
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(SetTimer(0x7777, 1, 10, nullptr), 0u) << "no such window";
}

// Global because the timer takes a plain function pointer, which cannot capture a test's own data.
std::vector<UINT_PTR> gCallbacks;
void TimerCallback(HWND, UINT message, UINT_PTR id, DWORD)
{
    if (message == WM_TIMER)
        gCallbacks.push_back(id);
}

TEST_F(Messages, WindowlessTimerCallsItsCallback)
{
    gCallbacks.clear();
    // With no window the id passed in is not used; the returned one is needed for KillTimer.
    const UINT_PTR a = SetTimer(0, 0, 10, &TimerCallback);
    const UINT_PTR b = SetTimer(0, 0, 10, &TimerCallback);
    ASSERT_NE(a, 0u);
    EXPECT_NE(a, b) << "each window-less timer gets its own id";
    gNow += 10;
    MSG m;
    // The loop ends because gNow stands still, so each timer comes due once. DispatchMessage calls
    // the callback, not a window procedure.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    EXPECT_EQ(gCallbacks, (std::vector<UINT_PTR>{a, b}));
    EXPECT_TRUE(seen.empty());
    KillTimer(0, a);
    KillTimer(0, b);
}

TEST_F(Messages, DestroyWindowStopsItsTimers)
{
    const HWND other = kvwin::CreateHandle("TOther", "", nullptr);
    SetTimer(other, 1, 10, nullptr);
    DestroyWindow(other);
    // Far past the 10 ms interval, so a timer that survived its window would show up.
    gNow += 100;
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

// The Qt loop dispatches posted messages and asks the application filter first.
TEST_F(Messages, QtLoopDispatchesThroughTheFilter)
{
    std::vector<UINT> filtered;
    kvwin::SetMessageFilter([&](MSG& m) {
        filtered.push_back(m.message);
        // True keeps the message from the window: WM_USER + 9 shows up in filtered but not in
        // seen.
        return m.message == WM_USER + 9;  // handled by the filter
    });
    PostMessage(wnd, WM_USER + 1, 0, 0);
    PostMessage(wnd, WM_USER + 9, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(filtered, (std::vector<UINT>{WM_USER + 1, WM_USER + 9}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_USER + 1);
}

TEST_F(Messages, QtLoopEndsWithPostQuitMessage)
{
    // The loop below waits in real time; with gNow standing still the timer would never come due
    // and exec would not return.
    kvwin::SetTimerClock(nullptr);
    SetTimer(wnd, 9, 1, nullptr);
    QTimer::singleShot(0, [] { PostMessage(0, WM_USER, 0, 0); });
    int timers = 0;
    kvwin::SetMessageFilter([&](MSG& m) {
        // Quitting at the second WM_TIMER shows that the timer repeats inside the loop. The
        // counter moves only for WM_TIMER, since && skips it for other messages.
        if (m.message == WM_TIMER && ++timers == 2)
            PostQuitMessage(7);
        return false;
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(kvwin::QuitReceived());
}

}  // namespace
