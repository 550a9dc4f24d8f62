// USER messages: the posted-message queue beside Qt's event loop.
//
// Posted messages wait in our own queue. PostMessage posts one wake event to Qt; when the Qt loop
// handles it, the class library's loop dispatches what is queued (each message through the
// application message filter first) and the timers that are due. PeekMessage and GetMessage read
// the same queue; while they let Qt process its events, the wake event leaves the queue alone, so
// the messages they look for are not dispatched under them.
#include "platform/win16/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>

#include "platform/host/globalreset.h"
#include "platform/win16/ipc.h"
#include "platform/win16/ticks.h"
#include "platform/win16/userstate.h"

// ---- the queue ----

namespace kvwin::detail {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x5A1);

struct Queue {
    std::deque<MSG> posted;
    kvwin::MessageFilter filter;
    bool quitReceived = false;
    int quitCode = 0;
    int peekDepth = 0;        // > 0 while PeekMessage/GetMessage let Qt run
    bool wakePending = false; // one wake event at a time is enough
};

Queue& TheQueue()
{
    static Queue q;
    return q;
}

void DispatchPending();

// The Qt side: receives the wake event and owns the timer that wakes the loop for timers.
class Pump : public QObject {
public:
    Pump()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [] {
            if (TheQueue().peekDepth == 0)
                DispatchPending();
        });
    }
    void ScheduleTimer(long ms)
    {
        if (ms < 0)
            timer_.stop();
        else
            timer_.start(static_cast<int>(std::min<long>(ms, 0x7FFFFFFF)));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent)
            return QObject::event(e);
        TheQueue().wakePending = false;
        if (TheQueue().peekDepth == 0)
            DispatchPending();
        return true;
    }

private:
    QTimer timer_;
};

QPointer<Pump>& ThePump()
{
    static QPointer<Pump> pump;
    return pump;
}

bool OnMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

Pump* GetPump()
{
    QPointer<Pump>& p = ThePump();
    if (p.isNull() && OnMainThread()) {
        p = new Pump();
        p->setParent(QCoreApplication::instance());
    }
    return p.data();
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last)
{
    if (hwnd != 0 && m.hwnd != hwnd)
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

bool TakePosted(MSG* out, HWND hwnd, UINT first, UINT last, bool remove)
{
    auto& q = TheQueue().posted;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(*it, hwnd, first, last))
            continue;
        *out = *it;
        if (remove)
            q.erase(it);
        return true;
    }
    return false;
}

void ScheduleTimers()
{
    if (Pump* p = GetPump())
        p->ScheduleTimer(MillisecondsToNextTimer());
}

// One round of the class library's loop: the messages queued when it began (a message posted
// meanwhile waits for the next round, so input is served in between), then the due timers.
void DispatchPending()
{
    Queue& q = TheQueue();
    size_t count = q.posted.size();
    MSG m;
    while (count-- > 0 && TakePosted(&m, 0, 0, 0, true)) {
        if (m.message == WM_QUIT) {
            q.quitReceived = true;
            q.quitCode = static_cast<int>(m.wParam);
            if (QCoreApplication::instance() != nullptr)
                QCoreApplication::exit(q.quitCode);
            return;
        }
        if (q.filter && q.filter(m))
            continue;
        DispatchMessage(&m);
    }
    while (TakeDueTimer(&m, 0, 0, 0, true)) {
        if (q.filter && q.filter(m))
            continue;
        DispatchMessage(&m);
    }
    if (!q.posted.empty())
        WakeEventLoop();
    ScheduleTimers();
}

// Lets Qt handle its events without the wake event dispatching the queue under the caller.
void LetQtRun(bool wait)
{
    if (!OnMainThread())
        return;
    Queue& q = TheQueue();
    ++q.peekDepth;
    ScheduleTimers();
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    --q.peekDepth;
    if (q.peekDepth == 0 && !q.posted.empty())
        WakeEventLoop();
}

}  // namespace

bool HaveEventLoop()
{
    return OnMainThread();
}

void WakeEventLoop()
{
    Queue& q = TheQueue();
    Pump* p = GetPump();
    if (p == nullptr) {
        return;
    }
    ScheduleTimers();
    if (q.wakePending)
        return;
    q.wakePending = true;
    QCoreApplication::postEvent(p, new QEvent(kWakeEvent));
}

}  // namespace kvwin::detail

using kvwin::detail::TheQueue;

// ---- exported functions ----

// SendMessage: a direct call of the procedure, or a round trip to the copy that owns the window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return kvwin::ipc::SendRemote(hwnd, message, wParam, lParam);
    return kvwin::detail::CallProcedure(hwnd, message, wParam, lParam);
}

// PostMessage: FALSE for a window that does not exist, as on Windows; hwnd 0 queues a message
// for the thread (GetMessage gets it with hwnd 0, DispatchMessage drops it).
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return kvwin::ipc::PostRemote(hwnd, message, wParam, lParam);
    if (hwnd != 0 && kvwin::detail::FindRecord(hwnd) == nullptr)
        return FALSE;
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    TheQueue().posted.push_back(m);
    kvwin::detail::WakeEventLoop();
    return TRUE;
}

// PeekMessage: posted messages first, then (after letting Qt process input and paint) posted
// messages again, then due timers, as Windows orders them.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    if (msg == nullptr)
        return FALSE;
    const bool remove = (flags & PM_REMOVE) != 0;
    MSG m;
    bool found = kvwin::detail::TakePosted(&m, hwnd, first, last, remove);
    if (!found) {
        kvwin::detail::LetQtRun(false);
        found = kvwin::detail::TakePosted(&m, hwnd, first, last, remove) ||
                kvwin::detail::TakeDueTimer(&m, hwnd, first, last, remove);
    }
    if (!found)
        return FALSE;
    *msg = m;
    return TRUE;
}

// GetMessage: waits in Qt's loop until a message arrives. Without a Qt application nothing can
// arrive but timers, so it waits for those and answers -1 when there is nothing to wait for.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last)
{
    if (msg == nullptr)
        return -1;
    while (!PeekMessage(msg, hwnd, first, last, PM_REMOVE)) {
        if (kvwin::detail::HaveEventLoop()) {
            kvwin::detail::LetQtRun(true);
            continue;
        }
        const long ms = kvwin::detail::MillisecondsToNextTimer();
        if (ms < 0)
            return -1;
        QThread::msleep(static_cast<unsigned long>(std::max<long>(ms, 1)));
    }
    if (msg->message == WM_QUIT) {
        TheQueue().quitReceived = true;
        TheQueue().quitCode = static_cast<int>(msg->wParam);
        return FALSE;
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    return msg != nullptr && msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR;
}

// DispatchMessage: a WM_TIMER whose lParam holds a callback calls it (Windows does the same);
// a message for no window or a window that has gone is dropped.
LRESULT DispatchMessage(const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto callback = reinterpret_cast<void (*)(HWND, UINT, UINT_PTR, DWORD)>(msg->lParam);
        callback(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == 0)
        return 0;
    return kvwin::detail::CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    MSG m;
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(exitCode);
    m.time = GetTickCount();
    TheQueue().posted.push_back(m);
    kvwin::detail::WakeEventLoop();
}

// ---- the class library's side ----

namespace kvwin {

void SetMessageFilter(MessageFilter filter)
{
    TheQueue().filter = std::move(filter);
}

bool FilterInputMessage(MSG& message)
{
    // A copy: the filter may replace itself while it runs.
    const MessageFilter filter = TheQueue().filter;
    if (!filter)
        return false;
    message.time = GetTickCount();
    return filter(message);
}

BOOL ProcessMessages()
{
    detail::LetQtRun(false);
    detail::DispatchPending();
    return TheQueue().quitReceived ? FALSE : TRUE;
}

bool QuitReceived()
{
    return TheQueue().quitReceived;
}

int QuitExitCode()
{
    return TheQueue().quitCode;
}

namespace {
const kvhost::GlobalReset kQueueResetRegistered(kvhost::ResetStage::Platform,
                                                &ResetMessageQueueForTests);
}  // namespace

void ResetMessageQueueForTests()
{
    auto& q = TheQueue();
    q.posted.clear();
    q.quitReceived = false;
    q.quitCode = 0;
    q.filter = nullptr;
    detail::ResetTimers();
}

}  // namespace kvwin
