// Messages between copies of the program of one user, over local sockets.
//
// Each listening copy owns "<pid>.win" in a private folder ($XDG_RUNTIME_DIR/korvane, mode 0700,
// owned by the user; checked before use). One connection carries one request and its reply: find
// a window, send or post a message, or ask a window's state. Both sides check that the peer runs
// as the same user; the receiver takes the sender's process id from the socket, never from the
// request.
//
// The receiver never waits for a sender: the listening socket and every connection are
// non-blocking, each connection gathers its request in a buffer of its own as the bytes come,
// and only a complete request is served, from the Qt loop. A copy that sends half a request
// holds up nobody, and a bounded number of connections is kept (the oldest waiting one goes
// when a new one comes). The sender waits for its reply with a time-out, as a hung copy must not
// hang this one.
#include "platform/win16/ipc.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <list>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/host/hosttemp.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "platform/win16/userstate.h"

namespace {

using kvwin::ipc::Carriage;
using kvwin::ipc::wire::kMagic;
using kvwin::ipc::wire::kMaxPayload;
using kvwin::ipc::wire::kMaxText;
using kvwin::ipc::wire::Op;
using kvwin::ipc::wire::Reply;
using kvwin::ipc::wire::Request;

// ---- constants ----

constexpr int kAnswerTimeoutMs = 5000;  // finding and asking
constexpr int kSendTimeoutMs = 30000;   // a sent message may run a while
// Connections a listening copy keeps at once; each may hold a buffer of up to kMaxPayload.
constexpr size_t kMaxConnections = 32;
constexpr size_t kReadChunk = 65536;

// Messages below WM_USER whose parameters are plain numbers.
constexpr UINT kValueMessages[] = {
    WM_NULL,          WM_ENABLE,      WM_GETTEXTLENGTH, WM_CLOSE,       WM_QUERYENDSESSION,
    WM_QUIT,          WM_SYSCOLORCHANGE, WM_ENDSESSION, WM_SHOWWINDOW,  WM_ACTIVATEAPP,
    WM_FONTCHANGE,    WM_TIMECHANGE,  WM_CANCELMODE,    WM_SYSCOMMAND,
};

// ---- file-local helpers ----

bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 && (p.revents & events) != 0;
    }
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The sender's side: waits for the whole reply, within the time-out.
bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    char* p = static_cast<char*>(data);
    const DWORD start = GetTickCount();
    while (size > 0) {
        const long left = timeoutMs - static_cast<long>(GetTickCount() - start);
        if (left <= 0 || !WaitFor(fd, POLLIN, static_cast<int>(left)))
            return false;
        const ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The peer's process when it runs as this user; nullopt for anyone else.
std::optional<pid_t> PeerOfSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid())
        return std::nullopt;
    return cred.pid;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr->sun_path))
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A private folder: made 0700 when missing; refused when it is a link, another user's, or open
// to others.
bool IsPrivateFolder(const std::string& dir)
{
    mkdir(dir.c_str(), 0700);
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string SocketPathOf(pid_t pid)
{
    const std::string dir = kvwin::IpcFolder();
    return dir.empty() ? std::string() : dir + "/" + std::to_string(pid) + ".win";
}

std::set<UINT>& AllowedMessages()
{
    static std::set<UINT> allowed;
    return allowed;
}

// ---- handles of windows of other copies ----

// A handle is the remote bit and a serial number that is never given twice (until it wraps
// after 2^31 windows), so a handle whose entry went stands for nothing rather than for another
// window.
struct RemoteWindow {
    pid_t pid;
    HWND hwnd;
    HWND serial;
    std::uint64_t lastUse;
};

struct RemoteTable {
    std::vector<RemoteWindow> windows;
    HWND nextSerial = 1;
    std::uint64_t uses = 0;
};

RemoteTable& Remotes()
{
    static RemoteTable table;
    return table;
}

HWND ProxyFor(pid_t pid, HWND hwnd)
{
    if (hwnd == 0)
        return 0;
    RemoteTable& t = Remotes();
    ++t.uses;
    for (RemoteWindow& w : t.windows) {
        if (w.pid == pid && w.hwnd == hwnd) {
            w.lastUse = t.uses;
            return kvwin::detail::kRemoteBit | w.serial;
        }
    }
    if (t.windows.size() >= kvwin::ipc::kMaxRemoteWindows) {
        const auto oldest = std::min_element(
            t.windows.begin(), t.windows.end(),
            [](const RemoteWindow& a, const RemoteWindow& b) { return a.lastUse < b.lastUse; });
        t.windows.erase(oldest);
    }
    const HWND serial = t.nextSerial;
    t.nextSerial = (t.nextSerial + 1) & ~kvwin::detail::kRemoteBit;
    if (t.nextSerial == 0)
        t.nextSerial = 1;
    t.windows.push_back({pid, hwnd, serial, t.uses});
    return kvwin::detail::kRemoteBit | serial;
}

const RemoteWindow* RemoteOf(HWND proxy)
{
    const HWND serial = proxy & ~kvwin::detail::kRemoteBit;
    RemoteTable& t = Remotes();
    for (RemoteWindow& w : t.windows) {
        if (w.serial == serial) {
            w.lastUse = ++t.uses;
            return &w;
        }
    }
    return nullptr;
}

// ---- the client side ----

// A copy that ended without removing its socket leaves a name that refuses connections; the
// name is cleared only when no process of that number runs any more.
void ClearLeftOver(const std::string& path, pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        unlink(path.c_str());
}

int ConnectTo(pid_t pid)
{
    const std::string path = SocketPathOf(pid);
    sockaddr_un addr;
    if (!MakeAddress(path, &addr))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno == ECONNREFUSED)
            ClearLeftOver(path, pid);
        close(fd);
        return -1;
    }
    if (!PeerOfSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// One round trip; false when the copy is gone or does not answer in time.
bool Ask(pid_t pid, Request req, const std::vector<char>& payload, Reply* reply,
         std::string* text, int timeoutMs)
{
    const int fd = ConnectTo(pid);
    if (fd < 0)
        return false;
    req.payloadSize = static_cast<std::uint32_t>(payload.size());
    bool ok = WriteAll(fd, &req, sizeof(req)) &&
              (payload.empty() || WriteAll(fd, payload.data(), payload.size())) &&
              ReadAll(fd, reply, sizeof(*reply), timeoutMs) && reply->magic == kMagic &&
              reply->textSize <= kMaxText;
    if (ok && reply->textSize > 0) {
        std::string t(reply->textSize, '\0');
        ok = ReadAll(fd, t.data(), t.size(), timeoutMs);
        if (ok && text != nullptr)
            *text = t;
    }
    close(fd);
    return ok;
}

std::vector<pid_t> OtherCopies()
{
    std::vector<pid_t> pids;
    const std::string dir = kvwin::IpcFolder();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (d == nullptr)
        return pids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && end != e->d_name && std::strcmp(end, ".win") == 0 && pid != getpid())
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    return pids;
}

// A text parameter of the sender as payload, cut to kMaxText bytes at a whole character.
void TextPayload(LPARAM lParam, Request& req, std::vector<char>& payload)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    req.lParam = 0;
    req.hasData = text != nullptr ? 1 : 0;
    if (text == nullptr)
        return;
    const std::string_view whole(text, strnlen(text, kMaxText + 1));
    const size_t n = kvwin::Utf8FittingLength(whole, kMaxText);
    payload.assign(text, text + n);
}

// ---- the server side ----

// One accepted connection and the request it has sent so far.
struct Connection {
    int fd = -1;
    pid_t peer = 0;
    std::uint64_t id = 0;
    QSocketNotifier* notifier = nullptr;
    std::vector<char> buffer;  // the header, then the payload, as far as they have come
    bool complete = false;     // the whole request is in the buffer
};

struct Server {
    int fd = -1;
    std::string path;
    QPointer<QSocketNotifier> notifier;
    std::list<Connection> connections;  // oldest first
    std::deque<std::uint64_t> waiting;  // complete requests not yet served
    std::uint64_t nextId = 1;
    bool serving = false;

    ~Server() { Stop(); }
    void Stop();
};

Server& TheServer()
{
    static Server server;
    return server;
}

// The notifier may be the one whose signal runs now: it goes once the signal has returned.
void CloseConnection(Connection& c)
{
    if (c.notifier != nullptr) {
        c.notifier->setEnabled(false);
        c.notifier->deleteLater();
    }
    c.notifier = nullptr;
    if (c.fd >= 0)
        close(c.fd);
    c.fd = -1;
}

void Server::Stop()
{
    for (Connection& c : connections)
        CloseConnection(c);
    connections.clear();
    waiting.clear();
    delete notifier.data();
    notifier = nullptr;
    if (fd >= 0) {
        close(fd);
        unlink(path.c_str());
    }
    fd = -1;
}

std::list<Connection>::iterator FindConnection(std::uint64_t id)
{
    auto& list = TheServer().connections;
    return std::find_if(list.begin(), list.end(), [id](const Connection& c) { return c.id == id; });
}

void DropConnection(std::uint64_t id)
{
    Server& s = TheServer();
    const auto it = FindConnection(id);
    if (it == s.connections.end())
        return;
    CloseConnection(*it);
    s.connections.erase(it);
    s.waiting.erase(std::remove(s.waiting.begin(), s.waiting.end(), id), s.waiting.end());
}

Request HeaderOf(const Connection& c)
{
    Request req;
    std::memcpy(&req, c.buffer.data(), sizeof(req));
    return req;
}

// The text of a text parameter: the payload up to its first zero byte. An empty payload has no
// bytes at all (its data may be a null pointer, which strnlen must never see): the empty text.
std::string PayloadText(const std::vector<char>& payload)
{
    if (payload.empty())
        return {};
    return std::string(payload.data(), strnlen(payload.data(), payload.size()));
}

// WM_GETTEXT for another copy: the window writes into a buffer of this copy, bounded by the
// room the sender gave and by kMaxText; the text goes back by value.
LRESULT ServeGetText(HWND target, const Request& req, std::string* text)
{
    const size_t room = static_cast<size_t>(std::min<std::uint64_t>(req.wParam, kMaxText));
    if (room == 0)
        return 0;
    std::vector<char> buffer(room + 1, '\0');
    SendMessage(target, WM_GETTEXT, static_cast<WPARAM>(room), reinterpret_cast<LPARAM>(buffer.data()));
    *text = std::string(buffer.data(), kvwin::Utf8FittingLength(std::string_view(buffer.data(), strnlen(buffer.data(), room)), room - 1));
    return static_cast<LRESULT>(text->size());
}

LRESULT ServeSend(const Request& req, pid_t peer, std::vector<char>& payload, std::string* text,
                  bool* refused)
{
    const HWND target = req.hwnd;
    if (kvwin::detail::FindRecord(target) == nullptr)
        return 0;
    switch (kvwin::ipc::CarriageOf(req.message)) {
    case Carriage::Values:
        return SendMessage(target, req.message, static_cast<WPARAM>(req.wParam),
                           static_cast<LPARAM>(req.lParam));
    case Carriage::InText: {
        const std::string t = PayloadText(payload);
        return SendMessage(target, req.message, static_cast<WPARAM>(req.wParam),
                           req.hasData ? reinterpret_cast<LPARAM>(t.c_str()) : 0);
    }
    case Carriage::OutText:
        return ServeGetText(target, req, text);
    case Carriage::CopyData: {
        // wParam is the sender's window: it becomes a handle this copy can use.
        const WPARAM sender = ProxyFor(peer, static_cast<HWND>(req.wParam));
        COPYDATASTRUCT cds;
        cds.dwData = req.copyDwData;
        cds.cbData = static_cast<DWORD>(payload.size());
        cds.lpData = req.hasData && !payload.empty() ? payload.data() : nullptr;
        return SendMessage(target, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&cds));
    }
    case Carriage::Refused:
        break;
    }
    *refused = true;
    return 0;
}

LRESULT ServeWindowOp(const Request& req, std::string* text)
{
    const HWND h = req.hwnd;
    if (kvwin::detail::FindRecord(h) == nullptr)
        return 0;
    char buffer[kMaxText];
    switch (static_cast<kvwin::ipc::WindowOp>(req.windowOp)) {
    case kvwin::ipc::WindowOp::IsWindow:
        return TRUE;
    case kvwin::ipc::WindowOp::IsIconic:
        return IsIconic(h);
    case kvwin::ipc::WindowOp::ShowWindow:
        return ShowWindow(h, static_cast<int>(req.lParam));
    case kvwin::ipc::WindowOp::BringToTop:
        return BringWindowToTop(h);
    case kvwin::ipc::WindowOp::SetForeground:
        return SetForegroundWindow(h);
    case kvwin::ipc::WindowOp::LastActivePopup:
        return GetLastActivePopup(h);
    case kvwin::ipc::WindowOp::ClassName:
        *text = std::string(buffer, static_cast<size_t>(GetClassName(h, buffer, sizeof(buffer))));
        return TRUE;
    case kvwin::ipc::WindowOp::Title:
        *text = std::string(buffer, static_cast<size_t>(GetWindowText(h, buffer, sizeof(buffer))));
        return TRUE;
    }
    return 0;
}

// Find's payload: the class name and the title, each ended by a zero byte; wParam bit 1 = a class
// is given, bit 2 = a title is given. False when the payload is not two such texts.
bool ServeFind(const Request& req, const std::vector<char>& payload, LRESULT* result)
{
    const size_t size = payload.size();
    if (size == 0)
        return false;
    const size_t clsLen = strnlen(payload.data(), size);
    if (clsLen >= size)
        return false;
    const char* title = payload.data() + clsLen + 1;
    if (strnlen(title, size - clsLen - 1) == size - clsLen - 1)
        return false;
    *result = kvwin::detail::FindLocalWindow((req.wParam & 1) ? payload.data() : nullptr,
                                             (req.wParam & 2) ? title : nullptr);
    return true;
}

// Serves one complete request and answers it. The window procedures it calls may pump
// messages; requests that complete meanwhile wait for this one (Server::waiting).
void ServeRequest(Connection& c, Reply& reply, std::string& text)
{
    const Request req = HeaderOf(c);
    std::vector<char> payload(c.buffer.begin() + sizeof(Request), c.buffer.end());
    c.buffer.clear();
    c.buffer.shrink_to_fit();
    const pid_t peer = c.peer;
    bool refused = false;
    reply.ok = 1;
    switch (req.op) {
    case Op::Find:
        reply.ok = ServeFind(req, payload, &reply.result) ? 1 : 0;
        break;
    case Op::Send:
        reply.result = ServeSend(req, peer, payload, &text, &refused);
        break;
    case Op::Post:
        // Posted messages carry numbers only: the data behind a pointer would be gone.
        refused = kvwin::ipc::CarriageOf(req.message) != Carriage::Values;
        reply.result = refused ? FALSE
                               : PostMessage(req.hwnd, req.message, static_cast<WPARAM>(req.wParam),
                                             static_cast<LPARAM>(req.lParam));
        break;
    case Op::Window:
        reply.result = ServeWindowOp(req, &text);
        break;
    }
    if (refused)
        reply.ok = 0;
    reply.textSize = static_cast<std::uint32_t>(std::min<size_t>(text.size(), kMaxText));
}

void Serve(std::uint64_t id)
{
    Server& s = TheServer();
    auto it = FindConnection(id);
    if (it == s.connections.end())
        return;
    Reply reply;
    std::string text;
    s.serving = true;
    ServeRequest(*it, reply, text);
    s.serving = false;
    // The procedure may have pumped messages: look the connection up again.
    it = FindConnection(id);
    if (it == s.connections.end())
        return;
    // The reply is small enough for the socket's buffer; a sender that does not read it loses it.
    std::vector<char> out(sizeof(reply) + reply.textSize);
    std::memcpy(out.data(), &reply, sizeof(reply));
    std::memcpy(out.data() + sizeof(reply), text.data(), reply.textSize);
    send(it->fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    DropConnection(id);
}

void ServeWaiting()
{
    Server& s = TheServer();
    while (!s.serving && !s.waiting.empty()) {
        const std::uint64_t id = s.waiting.front();
        s.waiting.pop_front();
        Serve(id);
    }
}

// Bytes the connection still needs: the header first, then the payload it announces. 0 when
// the request is complete; -1 when the header is no request of ours.
long Missing(const Connection& c)
{
    if (c.buffer.size() < sizeof(Request))
        return static_cast<long>(sizeof(Request) - c.buffer.size());
    const Request req = HeaderOf(c);
    if (req.magic != kMagic || req.payloadSize > kMaxPayload || req.op < Op::Find || req.op > Op::Window)
        return -1;
    return static_cast<long>(sizeof(Request) + req.payloadSize - c.buffer.size());
}

// Reads what the connection has sent, without waiting for more.
void OnReadable(std::uint64_t id)
{
    Server& s = TheServer();
    auto it = FindConnection(id);
    if (it == s.connections.end() || it->complete)
        return;
    Connection& c = *it;
    for (;;) {
        const long missing = Missing(c);
        if (missing < 0) {
            DropConnection(id);
            return;
        }
        if (missing == 0)
            break;
        const size_t want = std::min<size_t>(static_cast<size_t>(missing), kReadChunk);
        const size_t had = c.buffer.size();
        c.buffer.resize(had + want);
        const ssize_t n = recv(c.fd, c.buffer.data() + had, want, MSG_DONTWAIT);
        c.buffer.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;  // the rest comes later
        if (n <= 0) {
            DropConnection(id);  // closed or failed before the request was complete
            return;
        }
    }
    c.complete = true;
    c.notifier->setEnabled(false);
    s.waiting.push_back(id);
    ServeWaiting();
}

// Makes room for one more connection: the oldest that is still sending goes.
bool MakeRoom()
{
    Server& s = TheServer();
    if (s.connections.size() < kMaxConnections)
        return true;
    for (const Connection& c : s.connections) {
        if (!c.complete) {
            DropConnection(c.id);
            return true;
        }
    }
    return false;
}

void OnIncoming()
{
    Server& s = TheServer();
    for (;;) {
        const int fd = accept4(s.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;  // EAGAIN: nothing more waits
        const auto peer = PeerOfSameUser(fd);
        if (!peer || !MakeRoom()) {
            close(fd);
            continue;
        }
        Connection c;
        c.fd = fd;
        c.peer = *peer;
        c.id = s.nextId++;
        c.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        const std::uint64_t id = c.id;
        QObject::connect(c.notifier, &QSocketNotifier::activated, [id] { OnReadable(id); });
        s.connections.push_back(std::move(c));
    }
}

}  // namespace

// ---- the program's side ----

namespace kvwin {

std::string IpcFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime != nullptr && runtime[0] == '/') {
        base = runtime;
    } else {
        // Without a runtime folder: a folder of our own in /tmp, used only when it is ours.
        base = "/tmp/korvane-runtime-" + std::to_string(getuid());
        if (!IsPrivateFolder(base))
            return std::string();
    }
    const std::string dir = base + "/korvane";
    return IsPrivateFolder(dir) ? dir : std::string();
}

// The socket is bound under a temporary name and renamed to "<pid>.win" once it listens: a
// copy that finds the name can connect at once, and never takes a socket that does not listen
// yet for one left over.
bool ListenForOtherCopies()
{
    Server& s = TheServer();
    if (s.fd >= 0)
        return true;
    if (QCoreApplication::instance() == nullptr)
        return false;
    const std::string path = SocketPathOf(getpid());
    const std::string part = kvhost::RandomNamePart(8);
    const std::string temp = path + "." + part;
    sockaddr_un addr;
    if (path.empty() || part.empty() || !MakeAddress(temp, &addr))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const mode_t old = umask(077);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    umask(old);
    if (!bound || listen(fd, 16) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
        if (bound)
            unlink(temp.c_str());
        close(fd);
        return false;
    }
    s.fd = fd;
    s.path = path;
    s.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(s.notifier.data(), &QSocketNotifier::activated, [] { OnIncoming(); });
    return true;
}

void StopListening()
{
    TheServer().Stop();
}

namespace ipc {

void AllowBetweenCopies(UINT message)
{
    if (message >= WM_USER)
        AllowedMessages().insert(message);
}

void ForgetAllowedMessages()
{
    AllowedMessages().clear();
}

Carriage CarriageOf(UINT message)
{
    switch (message) {
    case WM_COPYDATA: return Carriage::CopyData;
    case WM_SETTEXT:
    case WM_WININICHANGE:
    case WM_DEVMODECHANGE: return Carriage::InText;
    case WM_GETTEXT: return Carriage::OutText;
    default: break;
    }
    if (message >= WM_USER)
        return AllowedMessages().count(message) != 0 ? Carriage::Values : Carriage::Refused;
    const bool keyOrMouse = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                            (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    if (keyOrMouse || std::find(std::begin(kValueMessages), std::end(kValueMessages), message) !=
                          std::end(kValueMessages))
        return Carriage::Values;
    return Carriage::Refused;
}

std::size_t RemoteWindowsKnown()
{
    return Remotes().windows.size();
}

HWND FindRemoteWindow(const char* className, const char* title)
{
    Request req;
    req.op = Op::Find;
    req.wParam = (className ? 1 : 0) | (title ? 2 : 0);
    std::vector<char> payload;
    const std::string cls = className ? className : "";
    const std::string ttl = title ? title : "";
    if (cls.size() > kMaxText || ttl.size() > kMaxText)
        return 0;
    payload.insert(payload.end(), cls.begin(), cls.end());
    payload.push_back('\0');
    payload.insert(payload.end(), ttl.begin(), ttl.end());
    payload.push_back('\0');
    for (pid_t pid : OtherCopies()) {
        Reply reply;
        if (Ask(pid, req, payload, &reply, nullptr, kAnswerTimeoutMs) && reply.ok && reply.result)
            return ProxyFor(pid, static_cast<HWND>(reply.result));
    }
    return 0;
}

// SendRemote: the message's parameters travel as CarriageOf says; a message that would carry a
// pointer of this copy is not sent (0).
LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const RemoteWindow* rw = RemoteOf(hwnd);
    if (rw == nullptr)
        return 0;
    const pid_t pid = rw->pid;
    Request req;
    req.op = Op::Send;
    req.hwnd = rw->hwnd;
    req.message = message;
    req.wParam = wParam;
    req.lParam = lParam;
    std::vector<char> payload;
    switch (CarriageOf(message)) {
    case Carriage::Values:
        break;
    case Carriage::InText:
        TextPayload(lParam, req, payload);
        break;
    case Carriage::OutText: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        req.lParam = 0;
        Reply reply;
        std::string text;
        if (!Ask(pid, req, payload, &reply, &text, kSendTimeoutMs) || !reply.ok)
            return 0;
        const size_t n = Utf8FittingLength(text, static_cast<size_t>(wParam) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case Carriage::CopyData: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds == nullptr || cds->cbData > kMaxCopyDataBytes ||
            (cds->cbData > 0 && cds->lpData == nullptr))
            return 0;
        req.lParam = 0;
        req.hasData = cds->lpData != nullptr ? 1 : 0;
        req.copyDwData = cds->dwData;
        const char* p = static_cast<const char*>(cds->lpData);
        payload.assign(p, p + cds->cbData);
        break;
    }
    case Carriage::Refused:
        return 0;
    }
    Reply reply;
    return Ask(pid, req, payload, &reply, nullptr, kSendTimeoutMs) && reply.ok ? reply.result : 0;
}

// PostRemote: only messages of plain numbers can be posted; WM_COPYDATA and the text messages
// cannot (their data would be gone), as on Windows.
BOOL PostRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const RemoteWindow* rw = RemoteOf(hwnd);
    if (rw == nullptr || CarriageOf(message) != Carriage::Values)
        return FALSE;
    Request req;
    req.op = Op::Post;
    req.hwnd = rw->hwnd;
    req.message = message;
    req.wParam = wParam;
    req.lParam = lParam;
    Reply reply;
    return Ask(rw->pid, req, {}, &reply, nullptr, kAnswerTimeoutMs) && reply.ok && reply.result
               ? TRUE
               : FALSE;
}

LRESULT RemoteWindowOp(HWND hwnd, WindowOp op, std::int64_t arg)
{
    const RemoteWindow* rw = RemoteOf(hwnd);
    if (rw == nullptr)
        return 0;
    Request req;
    req.op = Op::Window;
    req.hwnd = rw->hwnd;
    req.windowOp = static_cast<std::uint32_t>(op);
    req.lParam = arg;
    Reply reply;
    const pid_t pid = rw->pid;
    if (!Ask(pid, req, {}, &reply, nullptr, kAnswerTimeoutMs) || !reply.ok)
        return 0;
    // A window handle in the answer belongs to that copy.
    if (op == WindowOp::LastActivePopup)
        return ProxyFor(pid, static_cast<HWND>(reply.result));
    return reply.result;
}

std::string RemoteWindowText(HWND hwnd, WindowOp op)
{
    const RemoteWindow* rw = RemoteOf(hwnd);
    if (rw == nullptr)
        return std::string();
    Request req;
    req.op = Op::Window;
    req.hwnd = rw->hwnd;
    req.windowOp = static_cast<std::uint32_t>(op);
    Reply reply;
    std::string text;
    return Ask(rw->pid, req, {}, &reply, &text, kAnswerTimeoutMs) ? text : std::string();
}

}  // namespace ipc
}  // namespace kvwin
