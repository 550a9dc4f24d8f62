// File drops between this program and other programs over text/uri-lists.
#include "platform/win16/dropfiles.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <deque>
#include <map>

#include "platform/host/hostpath.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

// Incoming and outgoing drags share this format name: the event filter tests for it,
// DeliverUriListDrop reads it, and StartUriListDrag stores its list under it.
constexpr char kUriListType[] = "text/uri-list";
// ShowDragCursor tells these four values from ordinary cursor handles by number alone, so they
// must differ from one another and from each handle that SetCursor is meant to receive.
constexpr HCURSOR kCursorMove = 0x7F80;
constexpr HCURSOR kCursorAccept = 0x7F81;
constexpr HCURSOR kCursorNoDrop = 0x7F82;
constexpr HCURSOR kCursorLink = 0x7F83;

// The record behind an HDROP.
struct DropRecord {
    std::vector<std::string> names;  // Windows paths
    POINT point{};
    bool nonClient = false;
    bool move = false;
};

// Holds each drop from MakeDrop until DragFinish erases it. A receiver that never calls DragFinish
// leaves its record here until the program ends.
std::map<HDROP, DropRecord>& Drops()
{
    static std::map<HDROP, DropRecord> drops;
    return drops;
}

bool (*dragHook)(HWND, const std::string&) = nullptr;

// Inputs wait here in arrival order. DragInputFilter and PushDragInput append, NextDragInput takes
// from the front.
std::deque<kvwin::DragInput>& Inputs()
{
    static std::deque<kvwin::DragInput> inputs;
    return inputs;
}

// ---- uri-lists ----

// The host path of one file URL, or nothing (another scheme, a remote host, a bad escape, a
// relative or zero-containing path).
std::optional<std::string> HostPathOfUrl(const std::string& url)
{
    static const std::string scheme = "file://";
    if (url.size() < scheme.size() || strncasecmp(url.c_str(), scheme.c_str(), scheme.size()) != 0)
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
        return std::nullopt;
    if (slash == std::string::npos)
        return std::nullopt;
    rest.erase(0, slash);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both hex digits must be present. "%41" gives 4 * 16 + 1 = 65, the letter A, while a text
        // ending in "%4" leaves hi and lo at -1 and the whole URL is refused.
        const int hi = i + 2 < rest.size() ? kvwin::HexDigitValue(rest[i + 1]) : -1;
        const int lo = i + 2 < rest.size() ? kvwin::HexDigitValue(rest[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Tested after decoding, since "%00" only now shows itself as a zero byte, which would cut the
    // path short wherever it is used as a C string.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

// The Windows paths of a drop's host paths; empty when any of them has no drive.
std::vector<std::string> WindowsPathsOf(const std::vector<std::string>& hostPaths)
{
    std::vector<std::string> out;
    for (std::string host : hostPaths) {
        // A folder may arrive as "/home/a/"; the trailing slashes go, but a lone "/" is kept so
        // that the root does not become an empty path.
        while (host.size() > 1 && host.back() == '/')
            host.pop_back();
        const auto windows = kvhost::WindowsPathOf(host);
        // One path without a Windows name empties the whole result, so a drop is never delivered
        // with some of its files silently missing.
        if (!windows)
            return {};
        out.push_back(*windows);
    }
    return out;
}

// The application's event filter of a window that accepts files.
class DropFilter : public QObject {
public:
    explicit DropFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            // Qt delivers the drop itself only to a widget that accepted the drag before it, so
            // enter and move are both accepted here. Other formats return false and go on to the
            // widget's own handling.
            if (e->mimeData() != nullptr && e->mimeData()->hasFormat(kUriListType)) {
                e->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop:
            kvwin::TakeDropEvent(widget, *static_cast<QDropEvent*>(event));
            return true;
        default:
            return false;
        }
    }
};

// Turns Qt's input into drag inputs while a drag loop waits.
class DragInputFilter : public QObject {
public:
    // Installed on the application by NextDragInput only while it waits. Mouse and key events are
    // turned into a DragInput and withheld from their widgets; everything else, such as paint and
    // timer events, passes through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        kvwin::DragInput in;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint g = e->globalPosition().toPoint();
            in.screen = POINT{g.x(), g.y()};
            // The order matters because a mouse move reports no button. A left press, or a press
            // or release of a button other than left and right, keeps the kind None and is
            // swallowed without being queued.
            if (event->type() == QEvent::MouseMove)
                in.kind = kvwin::DragInput::MouseMove;
            else if (e->button() == Qt::LeftButton)
                in.kind = event->type() == QEvent::MouseButtonRelease ? kvwin::DragInput::LeftUp : kvwin::DragInput::None;
            else if (e->button() == Qt::RightButton)
                in.kind = event->type() == QEvent::MouseButtonRelease ? kvwin::DragInput::RightUp
                                                                       : kvwin::DragInput::RightDown;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            // A held key makes Qt send pairs of release and press. The false releases are dropped
            // here, so a drag loop sees repeated KeyDown inputs and a single KeyUp at the end.
            if (e->isAutoRepeat() && event->type() == QEvent::KeyRelease)
                return true;
            in.kind = event->type() == QEvent::KeyPress ? kvwin::DragInput::KeyDown : kvwin::DragInput::KeyUp;
            in.key = kvwin::VirtualKeyOfQtKey(e->key());
            // A key event carries no position, so the cursor is asked for its own.
            GetCursorPos(&in.screen);
            break;
        }
        default:
            return false;
        }
        if (in.kind != kvwin::DragInput::None)
            Inputs().push_back(in);
        // The key state filter never sees what is taken here.
        kvwin::NoteInputEvent(*event);
        return true;  // the drag holds the mouse and the keys
    }
};

}  // namespace

// ---- exported functions ----

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    QWidget* widget = kvwin::WidgetOf(hwnd);
    // The style bit is changed even when the window has no widget, because DeliverUriListDrop
    // decides by this bit and not by the widget's setting.
    const LONG style = GetWindowLong(hwnd, GWL_EXSTYLE);
    SetWindowLong(hwnd, GWL_EXSTYLE, accept ? (style | WS_EX_ACCEPTFILES) : (style & ~LONG(WS_EX_ACCEPTFILES)));
    if (widget == nullptr)
        return;
    static DropFilter* filter = nullptr;
    // One filter, owned by the application object, serves all accepting windows. Installing it
    // again on the same widget does not make it run twice, as Qt keeps a filter only once per
    // object.
    if (filter == nullptr)
        filter = new DropFilter(QCoreApplication::instance());
    widget->setAcceptDrops(accept != 0);
    if (accept)
        widget->installEventFilter(filter);
    else
        widget->removeEventFilter(filter);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    const auto it = Drops().find(drop);
    if (it == Drops().end())
        return 0;
    const auto& names = it->second.names;
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(names.size());
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    // The length excludes the closing zero, so a caller sizing its buffer this way must add one.
    if (buffer == nullptr)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    // One byte is kept for the zero: a name of 12 bytes with size 8 copies 7 bytes and answers 7.
    // The cut is by bytes and may fall inside a multi-byte character.
    const size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    const auto it = Drops().find(drop);
    if (it == Drops().end())
        return FALSE;
    // The point is filled in even when the answer is FALSE for a drop outside the client area;
    // only an unknown handle leaves it untouched.
    if (point != nullptr)
        *point = it->second.point;
    return it->second.nonClient ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { Drops().erase(drop); }

namespace kvwin {

std::vector<std::string> HostPathsOfUriList(const std::string& text, int* refused)
{
    std::vector<std::string> out;
    int bad = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Lines are split at LF and the CR is stripped below, so lists with either line ending are
        // read, and a last line without an ending counts as well.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (auto path = HostPathOfUrl(line))
            out.push_back(*path);
        else
            ++bad;
    }
    if (refused != nullptr)
        *refused = bad;
    return out;
}

std::string UriListOfHostPaths(const std::vector<std::string>& hostPaths)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const std::string& path : hostPaths) {
        out += "file://";
        // The bytes are taken as unsigned because isalnum is undefined for negative values and the
        // shift below needs 0 to 255. A space becomes "%20" and a two-byte UTF-8 letter becomes
        // two escapes.
        for (unsigned char c : path) {
            if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}

HDROP MakeDrop(const std::vector<std::string>& windowsPaths, POINT point, bool nonClient, bool move)
{
    static HDROP next = 0x4000;
    // Numbers only count up, from 0x4001, so a handle already finished is not soon given to
    // another drop.
    const HDROP handle = ++next;
    Drops()[handle] = DropRecord{windowsPaths, point, nonClient, move};
    return handle;
}

bool DropIsMove(HDROP drop)
{
    const auto it = Drops().find(drop);
    return it != Drops().end() && it->second.move;
}

bool DeliverUriListDrop(HWND hwnd, const QMimeData& data, POINT client, bool move)
{
    const QByteArray bytes = data.data(kUriListType);
    int refused = 0;
    const std::vector<std::string> hosts = HostPathsOfUriList(bytes.toStdString(), &refused);
    const std::vector<std::string> names = WindowsPathsOf(hosts);
    // The drop is taken whole or not at all: a single refused URL is enough to turn it down, even
    // when the other names are good.
    if (hwnd == 0 || names.empty() || refused > 0 || (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0) {
        MessageBeep(0);
        return false;
    }
    RECT r{};
    GetClientRect(hwnd, &r);
    // Right and bottom are exclusive: in a client area 100 wide, x = 99 is inside and x = 100 is
    // not.
    const bool nonClient = client.x < r.left || client.y < r.top || client.x >= r.right || client.y >= r.bottom;
    // The message is posted, so the window handles it after this call has returned. The record
    // therefore lives in the table, and the receiver must free it with DragFinish.
    PostMessage(hwnd, WM_DROPFILES, MakeDrop(names, client, nonClient, move), 0);
    return true;
}

void TakeDropEvent(QWidget* widget, QDropEvent& event)
{
    const QPoint p = event.position().toPoint();
    const bool move = event.dropAction() == Qt::MoveAction || (event.modifiers() & Qt::ShiftModifier);
    if (event.mimeData() != nullptr &&
        DeliverUriListDrop(HandleOfWidget(widget), *event.mimeData(), POINT{p.x(), p.y()}, move))
        event.acceptProposedAction();
    else
        event.ignore();
}

void SetUriListDragHook(bool (*hook)(HWND, const std::string&)) { dragHook = hook; }

bool StartUriListDrag(HWND source, const std::vector<std::string>& windowsPaths)
{
    std::vector<std::string> hosts;
    // Paths that have no host path are left out; the drag goes ahead with the rest and fails only
    // when none remain.
    for (const std::string& w : windowsPaths)
        if (auto h = kvhost::HostPathOf(w))
            hosts.push_back(*h);
    if (hosts.empty())
        return false;
    const std::string list = UriListOfHostPaths(hosts);
    if (dragHook != nullptr)
        return dragHook(source, list);
    QWidget* widget = kvwin::WidgetOf(source);
    if (widget == nullptr)
        return false;
    // The drag object takes over the mime data and Qt deletes the drag after exec, so neither is
    // freed here.
    auto* drag = new QDrag(widget);
    auto* data = new QMimeData;
    data->setData(kUriListType, QByteArray::fromStdString(list));
    drag->setMimeData(data);
    // Whatever the receiver does, nothing is deleted here: a move is offered as a copy.
    return drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction) != Qt::IgnoreAction;
}

POINT ClientPointToScreen(HWND hwnd, POINT client)
{
    const QWidget* widget = kvwin::WidgetOf(hwnd);
    if (widget == nullptr)
        return client;
    const QPoint g = widget->mapToGlobal(QPoint(client.x, client.y));
    return POINT{g.x(), g.y()};
}

POINT ScreenPointToClient(HWND hwnd, POINT screen)
{
    const QWidget* widget = kvwin::WidgetOf(hwnd);
    if (widget == nullptr)
        return screen;
    const QPoint c = widget->mapFromGlobal(QPoint(screen.x, screen.y));
    return POINT{c.x(), c.y()};
}

HCURSOR LoadDragCursor(const char* name)
{
    const std::string n = name != nullptr ? name : "";
    if (n == "MOVE")
        return kCursorMove;
    if (n == "ACCEPT")
        return kCursorAccept;
    if (n == "NODROP")
        return kCursorNoDrop;
    if (n == "LINK")
        return kCursorLink;
    return 0;
}

void ShowDragCursor(HCURSOR cursor)
{
    Qt::CursorShape shape;
    switch (cursor) {
    case kCursorMove: shape = Qt::DragMoveCursor; break;
    case kCursorAccept: shape = Qt::DragCopyCursor; break;
    case kCursorNoDrop: shape = Qt::ForbiddenCursor; break;
    case kCursorLink: shape = Qt::DragLinkCursor; break;
    default: SetCursor(cursor); return;
    }
    SetCursor(IDC_ARROW);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

DragInput NextDragInput(int timeoutMs)
{
    // Inputs already queued are answered at once, without running Qt's event loop. The filter
    // lives on this stack frame, so it must be removed before the function returns.
    if (Inputs().empty() && QCoreApplication::instance() != nullptr) {
        DragInputFilter filter;
        QCoreApplication::instance()->installEventFilter(&filter);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&timer, &QTimer::timeout, [&] { timedOut = true; });
        if (timeoutMs >= 0)
            timer.start(timeoutMs);
        // Each pass sleeps until some event arrives, then looks again. The timer is itself such an
        // event, which is what ends a wait with no input. A negative timeout never starts it.
        while (Inputs().empty() && !timedOut && !QuitReceived())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::instance()->removeEventFilter(&filter);
        if (Inputs().empty()) {
            DragInput in;
            in.kind = QuitReceived() ? DragInput::Quit : DragInput::Timer;
            GetCursorPos(&in.screen);
            return in;
        }
    }
    // Reached with an empty queue only when there is no application object to wait on; Quit then
    // ends the caller's loop.
    if (Inputs().empty())
        return DragInput{DragInput::Quit, {}, 0};
    const DragInput in = Inputs().front();
    Inputs().pop_front();
    return in;
}

// Appends, so several pushed inputs come out in the order they were pushed, ahead of events Qt has
// not yet delivered.
void PushDragInput(const DragInput& input) { Inputs().push_back(input); }

void ClearDragInputs() { Inputs().clear(); }

}  // namespace kvwin
