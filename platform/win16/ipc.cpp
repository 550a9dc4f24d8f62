// Messages between copies of the program of one user, over local sockets.
//
// Each listening copy owns "<pid>.win" in a private folder ($XDG_RUNTIME_DIR/korvane, mode 0700,
// owned by the user; checked before use). One connection carries one request and its reply: find
// a window, send or post a message, or ask a window's state. The receiver serves requests from its
// Qt loop; the sender waits for the reply with a time-out, as a hung copy must not hang this one.
// Both sides check that the peer runs as the same user. WM_COPYDATA's bytes travel with the
// message, bounded by kMaxCopyDataBytes and by the size the header gives.
#include "platform/win16/ipc.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "platform/win16/userstate.h"

namespace {

// ---- constants and records ----

constexpr std::uint32_t kMagic = 0x3157564B;  // "KVW1"
constexpr int kAnswerTimeoutMs = 5000;        // finding and asking
constexpr int kSendTimeoutMs = 30000;         // a sent message may run a while
constexpr int kRequestReadTimeoutMs = 2000;   // a peer that starts a request finishes it at once
constexpr std::uint32_t kMaxText = 4096;

enum class Op : std::uint32_t { Find = 1, Send, Post, Window };

struct Request {
    std::uint32_t magic = kMagic;
    Op op = Op::Find;
    std::uint32_t senderPid = 0;
    std::uint32_t hwnd = 0;
    std::uint32_t message = 0;
    std::uint32_t windowOp = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t hasCopyData = 0;
    std::uint32_t copyDwData = 0;
    std::uint32_t payloadSize = 0;  // bytes after the header
    std::uint32_t reserved = 0;
};

struct Reply {
    std::uint32_t magic = kMagic;
    std::uint32_t ok = 0;
    std::int64_t result = 0;
    std::uint32_t textSize = 0;
    std::uint32_t reserved = 0;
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

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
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

// ---- handles of windows of other copies ----

struct RemoteWindow {
    pid_t pid;
    HWND hwnd;
};

std::vector<RemoteWindow>& RemoteTable()
{
    static std::vector<RemoteWindow> table;
    return table;
}

HWND ProxyFor(pid_t pid, HWND hwnd)
{
    if (hwnd == 0)
        return 0;
    auto& t = RemoteTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].pid == pid && t[i].hwnd == hwnd)
            return kvwin::detail::kRemoteBit | static_cast<HWND>(i + 1);
    t.push_back({pid, hwnd});
    return kvwin::detail::kRemoteBit | static_cast<HWND>(t.size());
}

const RemoteWindow* RemoteOf(HWND proxy)
{
    const size_t index = proxy & ~kvwin::detail::kRemoteBit;
    auto& t = RemoteTable();
    return (index == 0 || index > t.size()) ? nullptr : &t[index - 1];
}

// ---- the client side ----

int ConnectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!MakeAddress(path, &addr))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // A copy that ended without removing its socket: the name is ours to clear.
        if (errno == ECONNREFUSED)
            unlink(path.c_str());
        close(fd);
        return -1;
    }
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// One round trip; false when the copy is gone or does not answer in time.
bool Ask(pid_t pid, Request req, const std::vector<char>& payload, Reply* reply,
         std::string* text, int timeoutMs)
{
    const int fd = ConnectTo(SocketPathOf(pid));
    if (fd < 0)
        return false;
    req.senderPid = static_cast<std::uint32_t>(getpid());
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

// ---- the server side ----

struct Server {
    int fd = -1;
    std::string path;
    QPointer<QSocketNotifier> notifier;

    ~Server() { Stop(); }
    void Stop()
    {
        delete notifier.data();
        notifier = nullptr;
        if (fd >= 0) {
            close(fd);
            unlink(path.c_str());
        }
        fd = -1;
    }
};

Server& TheServer()
{
    static Server server;
    return server;
}

LRESULT ServeSend(const Request& req, std::vector<char>& payload)
{
    const HWND target = req.hwnd;
    if (kvwin::detail::FindRecord(target) == nullptr)
        return 0;
    WPARAM wParam = static_cast<WPARAM>(req.wParam);
    if (req.message == WM_COPYDATA) {
        // wParam is the sender's window: it becomes a handle this copy can use.
        wParam = ProxyFor(static_cast<pid_t>(req.senderPid), static_cast<HWND>(req.wParam));
        COPYDATASTRUCT cds;
        cds.dwData = req.copyDwData;
        cds.cbData = static_cast<DWORD>(payload.size());
        cds.lpData = req.hasCopyData && !payload.empty() ? payload.data() : nullptr;
        return SendMessage(target, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
    }
    return SendMessage(target, req.message, wParam, static_cast<LPARAM>(req.lParam));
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

void Serve(int fd)
{
    Request req;
    if (!PeerIsSameUser(fd) || !ReadAll(fd, &req, sizeof(req), kRequestReadTimeoutMs) ||
        req.magic != kMagic || req.payloadSize > kvwin::kMaxCopyDataBytes + 2 * kMaxText)
        return;
    std::vector<char> payload(req.payloadSize);
    if (!payload.empty() && !ReadAll(fd, payload.data(), payload.size(), kRequestReadTimeoutMs))
        return;
    Reply reply;
    std::string text;
    reply.ok = 1;
    switch (req.op) {
    case Op::Find: {
        // Payload: the class name and the title, each ended by a zero byte; wParam bit 1 = a
        // class is given, bit 2 = a title is given.
        const char* cls = payload.empty() ? "" : payload.data();
        const size_t clsLen = strnlen(cls, payload.size());
        const char* title = clsLen + 1 < payload.size() ? payload.data() + clsLen + 1 : "";
        if (clsLen >= payload.size() || strnlen(title, payload.size() - clsLen - 1) ==
                                            payload.size() - clsLen - 1)
            return;
        reply.result = kvwin::detail::FindLocalWindow((req.wParam & 1) ? cls : nullptr,
                                                      (req.wParam & 2) ? title : nullptr);
        break;
    }
    case Op::Send:
        reply.result = ServeSend(req, payload);
        break;
    case Op::Post:
        reply.result = PostMessage(req.hwnd, req.message, static_cast<WPARAM>(req.wParam),
                                   static_cast<LPARAM>(req.lParam));
        break;
    case Op::Window:
        reply.result = ServeWindowOp(req, &text);
        break;
    default:
        reply.ok = 0;
        break;
    }
    reply.textSize = static_cast<std::uint32_t>(std::min<size_t>(text.size(), kMaxText));
    if (WriteAll(fd, &reply, sizeof(reply)) && reply.textSize > 0)
        WriteAll(fd, text.data(), reply.textSize);
}

void OnIncoming()
{
    Server& s = TheServer();
    const int fd = accept4(s.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // A procedure that pumps messages while it serves must not take the next request under us.
    if (s.notifier)
        s.notifier->setEnabled(false);
    Serve(fd);
    close(fd);
    if (s.notifier)
        s.notifier->setEnabled(true);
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

bool ListenForOtherCopies()
{
    Server& s = TheServer();
    if (s.fd >= 0)
        return true;
    if (QCoreApplication::instance() == nullptr)
        return false;
    const std::string path = SocketPathOf(getpid());
    sockaddr_un addr;
    if (path.empty() || !MakeAddress(path, &addr))
        return false;
    unlink(path.c_str());  // our own pid's name: a left-over of an earlier process
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const mode_t old = umask(077);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    umask(old);
    if (!bound || listen(fd, 16) != 0) {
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

LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const RemoteWindow* rw = RemoteOf(hwnd);
    if (rw == nullptr)
        return 0;
    Request req;
    req.op = Op::Send;
    req.hwnd = rw->hwnd;
    req.message = message;
    req.wParam = wParam;
    req.lParam = lParam;
    std::vector<char> payload;
    if (message == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds == nullptr || cds->cbData > kMaxCopyDataBytes ||
            (cds->cbData > 0 && cds->lpData == nullptr))
            return 0;
        req.lParam = 0;
        req.hasCopyData = cds->lpData != nullptr ? 1 : 0;
        req.copyDwData = cds->dwData;
        const char* p = static_cast<const char*>(cds->lpData);
        payload.assign(p, p + cds->cbData);
    }
    Reply reply;
    const pid_t pid = rw->pid;
    return Ask(pid, req, payload, &reply, nullptr, kSendTimeoutMs) ? reply.result : 0;
}

// PostRemote: WM_COPYDATA cannot be posted (its data would be gone), as on Windows.
BOOL PostRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const RemoteWindow* rw = RemoteOf(hwnd);
    if (rw == nullptr || message == WM_COPYDATA)
        return FALSE;
    Request req;
    req.op = Op::Post;
    req.hwnd = rw->hwnd;
    req.message = message;
    req.wParam = wParam;
    req.lParam = lParam;
    Reply reply;
    return Ask(rw->pid, req, {}, &reply, nullptr, kAnswerTimeoutMs) && reply.result ? TRUE : FALSE;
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
