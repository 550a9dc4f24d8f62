/*
 * Splits URLs, strips passwords from them, and runs an HTTP client over Winsock that downloads,
 * uploads or deletes one remote name per call. An operation goes through Preamble,
 * BuildHttpRequest, OpenConnection, SendText and ReadReply in that order; a download then streams
 * the body through ReceiveBody into a sink that writes the local target. The member fields carry
 * the state between these steps: aborted_ and Paused are polled while waiting, ResumeOffset shapes
 * both the request and the file position, and preRead_ holds body bytes met while looking for a
 * head. A redirect is not followed here: the host and name fields are rewritten and kRedirect is
 * returned, so the caller runs the operation again. UrlClient adapts all this to the THttpDownload
 * interface.
 */
#include "remote/httpget.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The prefix has to be given in lower case, because the characters of text are lowered and the
// prefix is compared as it stands.
bool StartsNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Where the text after the scheme begins: "http://" and "ftp://" in any case, else anything up to
// the first "://" (only when anyScheme), else the start.
std::size_t AfterScheme(const std::string& url, bool anyScheme)
{
    if (StartsNoCase(url, "http://"))
        return 7;
    if (StartsNoCase(url, "ftp://"))
        return 6;
    if (anyScheme) {
        const std::size_t at = url.find("://");
        if (at != std::string::npos)
            return at + 3;
    }
    return 0;
}

}  // namespace

UrlParts SplitUrl(const std::string& url, std::size_t maxLen)
{
    UrlParts parts;
    std::string rest = url.substr(AfterScheme(url, true));
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        parts.path = rest.substr(slash);
        rest.resize(slash);
    }
    // Searching from the right lets a password hold an '@': "ann:p@w@host" gives the password
    // "p@w" and the host "host".
    const std::size_t lastAt = rest.rfind('@');
    if (lastAt == std::string::npos) {
        parts.host = rest;
    } else {
        std::size_t at = lastAt;
        // A colon behind the '@' belongs to the port, not to a password: in "ann@host:81" the
        // colon is at 8 and the '@' at 3, so the user is "ann" and the host keeps ":81".
        std::size_t colon = rest.find(':');
        if (colon == std::string::npos || colon > at) {
            // No password: the user name ends at its first '@'.
            at = rest.find('@');
            colon = rest.find(':');
            if (colon != std::string::npos && colon > at)
                colon = std::string::npos;
        }
        parts.host = rest.substr(at + 1);
        if (colon == std::string::npos) {
            parts.user = rest.substr(0, at);
        } else {
            parts.user = rest.substr(0, colon);
            parts.password = rest.substr(colon + 1, at - colon - 1);
        }
    }
    // Parts that are too long are cut to maxLen without any sign to the caller.
    for (std::string* p : {&parts.user, &parts.password, &parts.host, &parts.path})
        if (p->size() > maxLen)
            p->resize(maxLen);
    return parts;
}

// Any scheme counts ("https://", "sftp://" ...): a password after one must not reach the history
// either. A "://" only further on, in the path, is none.
bool StripUrlPassword(std::string& url)
{
    std::size_t start = AfterScheme(url, false);
    if (const std::size_t scheme = url.find("://"); start == 0 && scheme != std::string::npos &&
                                                    url.find_first_of("/@:") == scheme)
        start = scheme + 3;
    std::size_t end = url.find('/', start);
    if (end == std::string::npos)
        end = url.size();
    // The search runs backwards from just before the first slash, so an '@' inside the path is not
    // taken for the end of the credentials.
    const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start)
        return false;
    const std::size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > at)
        return false;
    url.erase(colon, at - colon);
    return true;
}

// Escapes in place: "a b" becomes "a%20b". Without reserved, spaces are the one thing escaped, so
// a name that already holds escapes such as "%20" passes unchanged; with reserved, '%' itself is
// escaped too, and encoding the same text twice would change it again.
void UrlEncodeText(std::string& text, std::size_t maxLen, bool reserved)
{
    static const char kReserved[] = ";:@&=+\"#%<>";
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // strchr also finds the terminating zero of its string, so a zero character in the text
        // has to be excluded explicitly.
        const bool encode = c == ' ' || (reserved && std::strchr(kReserved, c) != nullptr && c != '\0');
        if (!encode) {
            ++i;
            continue;
        }
        if (text.size() + 2 > maxLen)
            break;  // no room to grow: the rest stays as it is
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        text.replace(i, 1, hex);
        // Steps over the whole escape; otherwise the '%' just written would be escaped again when
        // reserved is set.
        i += 3;
    }
}

// ---- the HTTP client ----

#include <algorithm>
#include <charconv>
#include <ctime>

#include "foundation/generalmisc.h"
#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "foundation/transferrate.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/urlget.h"

namespace {

// These numbers leave the unit: UrlClient passes them on as a plain int and the connect error line
// prints them, so a value must not be renumbered without its users.
constexpr HttpGetResult kOk = 0, kNotStarted = 1, kNoHost = 2, kNoAddress = 3, kNoSocket = 4, kConnectFailed = 5,
                        kConnectAborted = 6, kNotBound = 7, kExists = 11, kAborted = 13, kFailed = 14, kNotFound = 15,
                        kNoResume = 16, kAuthorization = 17, kForbidden = 18, kServerError = 19, kRedirect = 20,
                        kMismatch = 21, kLocalName = 22, kProxyAuthorization = 23, kShort = 24;
// Bounds the sum of all header lines, so that a server sending headers without end is given up
// instead of being read on and on.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxLine = 1000;
constexpr int kBlock = 256 * 1024;
// The most one guarded send hands over: small enough that a slow but living connection moves
// it well within the time-out.
constexpr std::size_t kSendPiece = 16 * 1024;

// Used to refuse fields and redirect targets that would otherwise start a new header line inside
// the request.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Lowers the case and leaves a port in place, so "host" and "host:80" compare as different hosts.
std::string HostOnly(const std::string& host) { return kvwin::LowerText(host); }

}  // namespace

// ---- the component ----

THttpGet::THttpGet()
{
    // The library name comes from the settings file and the time-out from the connection settings;
    // a time-out of zero or less falls back to 30 seconds. When binding fails the object still
    // exists, but Preamble answers kNotBound to each operation.
    char library[256] = {0};
    GetPrivateProfileString("Configuration", "Winsock", "", library, sizeof library, SettingsFilePath);
    bound_ = BindWinSock(library);
    timeoutSeconds = GetPrivateProfileInt("General", "httptimeout", 30, ConnectionSettingsFile().c_str());
    if (timeoutSeconds <= 0)
        timeoutSeconds = 30;
}

THttpGet::~THttpGet()
{
    // The order matters: the socket is closed while Winsock still runs, Winsock is stopped while
    // the library is still bound, and the library goes last. The two flags undo just what this
    // object itself did.
    CloseConnection();
    if (started_)
        StopWinSock();
    if (bound_)
        ReleaseWinSock();
}

// Expects lines ending in CR LF: a final line feed takes the character before it along. Empty
// lines are not reported, and the text passes through MaskSecrets before the handler sees it.
void THttpGet::Status(const std::string& line, std::int16_t kind)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.resize(text.size() >= 2 ? text.size() - 2 : 0);
    if (text.empty() || !OnStatusMessage)
        return;
    OnStatusMessage(this, MaskSecrets(text), this, kind);
}

// Turns a position in the whole file into 0 to 100, for example 512 of 2048 into 25; an unknown
// size gives 0. The handler receives percent by reference and stops the transfer by setting it
// below zero, which is why the sign is tested again after the call.
void THttpGet::Progress(std::int64_t position)
{
    std::int16_t percent = DataSize > 0 ? static_cast<std::int16_t>(std::min<std::int64_t>(100, position * 100 / DataSize)) : 0;
    if (percent < 0)
        percent = 0;
    if (OnProgressMessage) {
        OnProgressMessage(this, percent);
        if (percent < 0)
            aborted_ = true;
    }
}

void THttpGet::Abort()
{
    if (!bound_)
        return;
    // The first call merely sets the flag, which the loops notice at their next check. A repeated
    // call also cancels a Winsock call that is still blocking.
    if (aborted_ && WinSock()->WSAIsBlocking())
        WinSock()->WSACancelBlockingCall();
    aborted_ = true;
}

// ---- the request head ----

std::string THttpGet::BuildHttpRequest(HttpRequestKind kind) const
{
    // An empty result means the request is refused. A CR or LF in one of these fields would end
    // its line early and let the rest of the value pass as a header of its own.
    for (const std::string* p : {&protocol, &hostname, &username, &password, &proxyusername, &proxypassword,
                                 &FirewallHost, &remotename_})
        if (HasLineBreak(*p))
            return "";
    // Extra headers may hold several lines, but never an empty one (it would end the head).
    if (AdditionalHeaders.find("\n\r\n") != std::string::npos || AdditionalHeaders.find("\n\n") != std::string::npos ||
        (!AdditionalHeaders.empty() && (AdditionalHeaders[0] == '\r' || AdditionalHeaders[0] == '\n')))
        return "";
    const bool put = kind == HttpRequestKind::Put;
    // Range requests and PUT go out as 1.1, a plain GET or DELETE as 1.0.
    const std::string version = ResumeOffset > 0 || put ? "1.1" : "1.0";
    std::string target;
    // A proxy needs the whole URL in the request line, a server just the path. For ftp through a
    // proxy the credentials travel inside that URL, which is why the Authorization header further
    // down leaves ftp out. A leading slash of the name is dropped, since the slash after the host
    // is already added.
    if (!FirewallHost.empty()) {
        target = protocol + "://";
        if (protocol == "ftp" && !username.empty())
            target += username + (password.empty() ? "" : ":" + password) + "@";
        target += hostname + "/" + (!remotename_.empty() && remotename_[0] == '/' ? remotename_.substr(1) : remotename_);
    } else {
        target = remotename_.empty() ? "/" : remotename_;
    }
    UrlEncodeText(target, 8192, false);
    std::string head = kind == HttpRequestKind::Get ? "GET " : put ? "PUT " : "DELETE ";
    head += target + " HTTP/" + version + "\r\n";
    head += "Host: " + hostname + "\r\n";
    head += "User-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\n";
    if (ResumeOffset != 0)
        head += "Range:bytes=" + std::to_string(ResumeOffset) + "-\r\n";
    if (NoCache)
        head += "Pragma: no-cache\r\n";
    if (protocol != "ftp" && (!username.empty() || !password.empty()))
        head += "Authorization: Basic " + Base64Encode(username + ":" + password) + "\r\n";
    if (!proxyusername.empty() || !proxypassword.empty())
        head += "Proxy-Authorization: Basic " + Base64Encode(proxyusername + ":" + proxypassword) + "\r\n";
    // DataSize and ResumeOffset must be set before the head is built: a file of 10000 bytes
    // resumed at 4000 announces 6000.
    if (put)
        head += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(DataSize - ResumeOffset) + "\r\n";
    if (!AdditionalHeaders.empty()) {
        head += AdditionalHeaders;
        // The caller may leave out the last line end; without it the Connection header would be
        // glued to the caller's last line.
        if (AdditionalHeaders.back() != '\n')
            head += "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return head;
}

// Goes through the head line by line and returns a copy for the log; the head that is sent stays
// as it is. Header names are matched in lower case, so credentials are also masked in headers that
// came from AdditionalHeaders.
std::string THttpGet::MaskRequestLog(const std::string& head)
{
    std::string out;
    std::size_t start = 0;
    bool first = true;
    while (start < head.size()) {
        std::size_t end = head.find('\n', start);
        end = end == std::string::npos ? head.size() : end + 1;
        std::string line = head.substr(start, end - start);
        start = end;
        const std::string lower = kvwin::LowerText(line);
        if (lower.compare(0, 15, "authorization: ") == 0 || lower.compare(0, 21, "proxy-authorization: ") == 0) {
            const std::size_t from = line.find(": ") + 2;
            // The line end is kept, so the following header still starts on its own line in the
            // log.
            for (std::size_t i = from; i < line.size() && line[i] != '\r' && line[i] != '\n'; ++i)
                line[i] = '*';
        } else if (first) {
            // The request line: a password inside the target's credentials is taken out.
            const std::size_t scheme = line.find("://");
            if (scheme != std::string::npos) {
                const std::size_t hostEnd = line.find_first_of("/ ", scheme + 3);
                const std::size_t at = line.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
                const std::size_t colon = line.find(':', scheme + 3);
                if (at != std::string::npos && at > scheme && colon != std::string::npos && colon < at)
                    line.erase(colon + 1, at - colon - 1);
            }
        }
        first = false;
        out += line;
    }
    return out;
}

// ---- the connection ----

HttpGetResult THttpGet::Preamble(const char* heading)
{
    // Clears an abort left over from an earlier operation; without this the first wait of the new
    // one would fail at once. It also means that an Abort made before the operation starts has no
    // effect.
    aborted_ = false;
    // Winsock is started once per object and stopped in the destructor. A failed start is not
    // reported here but by OpenConnection as kNotStarted.
    if (bound_ && !started_)
        started_ = StartWinSock();
    if (!bound_)
        return kNotBound;
    (void)heading;
    Status("----------", 1);
    Status(ConnectTimeLine(), 1);
    Status("hostname=" + hostname, 1);
    if (!username.empty())
        Status("username=" + username, 3);
    if (!password.empty())
        Status("password=******", 3);
    if (!FirewallHost.empty())
        Status("Firewall=" + FirewallHost, 3);
    return kOk;
}

HttpGetResult THttpGet::OpenConnection()
{
    using namespace winsock;
    // Needs a successful Preamble. It connects to the proxy when FirewallHost is set, else to
    // hostname, and leaves socket_ connected on kOk. The abort flag is looked at again after each
    // step, since the user may have given up while name lookup or connect was blocking.
    if (!started_ || WinSockStartCount() <= 0)
        return kNotStarted;
    const WinSockEntries& ws = *WinSock();
    std::string text = FirewallHost.empty() ? hostname : FirewallHost;
    u_short port = FirewallHost.empty() ? 80 : 8080;
    const std::size_t last = text.rfind(':');
    // With a single colon the rest is the port: "host:8081" gives 8081. Text with several colons
    // and no opening bracket is left whole, as its last colon need not be a port's. A port outside
    // 1 to 65535 leaves the default, 80 or 8080 for a proxy.
    if (last != std::string::npos && (last == text.find(':') || (!text.empty() && text[0] == '['))) {
        const std::string rest = text.substr(last + 1);
        text.resize(last);
        if (!text.empty() && text.front() == '[' && text.back() == ']')
            text = text.substr(1, text.size() - 2);
        const std::int64_t value = ReadHttpLength(rest);
        if (!rest.empty() && value > 0 && value < 65536)
            port = static_cast<u_short>(value);
    }
    winsock::u_long address = ws.inet_addr(text.c_str());
    // inet_addr answers INADDR_NONE for text that is no dotted address, so that is the case in
    // which the name is looked up.
    if (address == INADDR_NONE) {
        const hostent* entry = aborted_ ? nullptr : ws.gethostbyname(text.c_str());
        if (entry == nullptr || aborted_ || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr)
            return kNoHost;
        // Copied at once, because the hostent belongs to Winsock and a later call may overwrite
        // it.
        std::memcpy(&address, entry->h_addr_list[0], 4);
        const auto* b = reinterpret_cast<const unsigned char*>(&address);
        Status(text + "=" + std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                   std::to_string(b[3]), 3);
    }
    if (address == 0 || aborted_)
        return kNoAddress;
    socket_ = ws.socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET || aborted_)
        return kNoSocket;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = ws.htons(port);
    a.sin_addr.s_addr = address;
    const int r = aborted_ ? -1 : ws.connect(socket_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (r != 0) {
        ws.closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return aborted_ ? kConnectAborted : kConnectFailed;
    }
    connected_ = true;
    return kOk;
}

void THttpGet::CloseConnection()
{
    if (!connected_ && socket_ == winsock::INVALID_SOCKET)
        return;
    const WinSockEntries* ws = WinSock();
    if (ws != nullptr && socket_ != winsock::INVALID_SOCKET) {
        // While a Winsock call is still blocking, it is cancelled and the socket stays set; a
        // later call then does the closing.
        if (ws->WSAIsBlocking()) {
            ws->WSACancelBlockingCall();
            return;
        }
        ws->closesocket(socket_);
    }
    socket_ = winsock::INVALID_SOCKET;
    connected_ = false;
}

// Returns true when the whole text was handed to Winsock. The guard is a 16-bit count of
// milliseconds: 65 seconds give 65000, which still fits, while 66 would overflow it.
bool THttpGet::SendText(const std::string& text)
{
    const WinSockEntries& ws = *WinSock();
    // A server that takes the connection and stops reading would hold a blocking send for ever:
    // the reply's time-out guards each piece as it guards the waits for a reply, so the time
    // allowed is the time without progress (the guard's timer counts at most 65 seconds).
    const WORD guard = static_cast<WORD>(std::clamp(timeoutSeconds, 1, 65) * 1000);
    std::size_t sent = 0;
    while (sent < text.size()) {
        TimedOut = 0;
        StartFtpTimeout(guard);
        const int n = ws.send(socket_, text.data() + sent, static_cast<int>(std::min<std::size_t>(text.size() - sent, kSendPiece)), 0);
        StopFtpTimeout();
        TimedOut = 0;
        if (n <= 0 || aborted_) {
            const int e = ws.WSAGetLastError();
            // These errors mean the connection itself is gone, so it is closed and reported as
            // offline; after other errors the socket is left for the caller to close.
            if (e == winsock::WSAENETDOWN || e == winsock::WSAECONNABORTED || e == winsock::WSAECONNRESET ||
                e == winsock::WSAENOTCONN || e == winsock::WSAESHUTDOWN) {
                CloseConnection();
                Status("OFFLINE", 2);
            }
            return false;
        }
        // send may accept less than it was offered, so the next round continues from the bytes
        // really taken.
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for data and reads one block of up to count bytes. It returns 1 with got filled, 0 when
// the server closed the connection, and -1 on an error, an abort or an expired deadline; callers
// tell the abort apart by aborted_.
int THttpGet::ReceiveSome(char* buffer, int count, int& got, DataDeadline& watch)
{
    using namespace winsock;
    const WinSockEntries& ws = *WinSock();
    got = 0;
    if (socket_ == INVALID_SOCKET)
        return -1;
    // Readiness in short rounds, so that an abort is seen; the watch's deadline ends the request.
    for (;;) {
        if (aborted_)
            return -1;
        // The deadline is restarted in each paused round, so that a long pause does not count as a
        // stalled server. Messages are pumped meanwhile, because the user has to be able to resume
        // or abort.
        if (Paused) {
            TProtoFtp::PumpOneMessage();
            YieldDelay(100);
            watch.Restart(GetTickCount());
            continue;
        }
        if (watch.Expired(GetTickCount()))
            return -1;
        // select overwrites the set, so it is filled anew for each round; 100000 microseconds make
        // a round of a tenth of a second.
        winsock::fd_set r{};
        FdZero(&r);
        FdSet(socket_, &r);
        const winsock::timeval t{0, 100000};
        const int ready = ws.select(0, &r, nullptr, nullptr, &t);
        if (ready < 0)
            return -1;
        if (ready > 0)
            break;
    }
    const int n = ws.recv(socket_, buffer, count, 0);
    if (n < 0 || aborted_)
        return -1;
    got = n;
    watch.Took(static_cast<std::uint64_t>(n), GetTickCount());
    return n > 0 ? 1 : 0;
}

// Looks without reading, waiting at most a millisecond. A connection closed by the server also
// counts as readable, and ReadReply then returns the failure.
bool THttpGet::ReplyWaiting()
{
    if (socket_ == winsock::INVALID_SOCKET)
        return false;
    winsock::fd_set r{};
    FdZero(&r);
    FdSet(socket_, &r);
    const winsock::timeval t{0, 1000};
    return WinSock()->select(0, &r, nullptr, nullptr, &t) > 0;
}

// Reads one byte at a time, so that nothing behind the head is consumed and ReceiveBody finds the
// body untouched on the socket. The line comes back without its CR LF; false means the connection
// ended or failed first.
bool THttpGet::ReadHeadLine(std::string& line, bool first, DataDeadline& watch)
{
    line.clear();
    std::string raw;
    for (;;) {
        char c = 0;
        int got = 0;
        const int r = ReceiveSome(&c, 1, got, watch);
        if (r <= 0)
            return false;
        if (first && raw.size() < 7) {
            raw += c;
            // The first bytes are compared as they arrive with as much of the prefix as they
            // cover. A reply starting with "<" differs at its first byte, one starting with
            // "HTTP/2" at its sixth; what was read until then is kept in preRead_.
            if (kvwin::LowerText(raw) != std::string("http/1.").substr(0, raw.size())) {
                preRead_ = raw;  // no head: these bytes begin the body
                return true;
            }
            line += c;
            continue;
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        // An overlong line becomes 1001 spaces and stays at that length however much follows, so
        // memory stays bounded and ReadReply recognises it by its size.
        if (line.size() < kMaxLine)
            line += c;  // a longer line is read to its end and dropped below
        else
            line = std::string(kMaxLine + 1, ' ');
    }
}

HttpGetResult THttpGet::ReadReply(HttpReplyHead& head)
{
    head = HttpReplyHead{};
    preRead_.clear();
    std::size_t total = 0;
    bool first = true;
    // The whole head has the reply time-out, however its bytes trickle in.
    DataDeadline watch = DataDeadline::Whole(ReplyDeadlineMs(), GetTickCount());
    while (!head.ended) {
        std::string line;
        if (!ReadHeadLine(line, first, watch))
            return aborted_ ? kAborted : kFailed;
        // A reply without a status line counts as a success whose body has already begun.
        if (!preRead_.empty()) {
            head.result = kOk;
            head.ended = true;
            break;
        }
        first = false;
        // The two added bytes stand for the CR LF that ReadHeadLine removed.
        total += line.size() + 2;
        if (total > kMaxHead)
            return kFailed;
        if (line.size() > kMaxLine)
            continue;  // too long for a header this client reads
        if (line.compare(0, 7, "HTTP/1.") == 0 || (head.result == kRedirect && kvwin::LowerText(line).compare(0, 9, "location:") == 0))
            Status(line, 3);
        ParseHttpReplyLine(head, line);
    }
    if (head.bad)
        return kFailed;
    // A redirect that names no location cannot be followed and is reported as a server error.
    if (head.result == kRedirect)
        return head.located ? ApplyRedirect(head) : kServerError;
    return head.result;
}

// A redirect: only "http://" or a bare path is followed; another host or port gets no credentials.
HttpGetResult THttpGet::ApplyRedirect(const HttpReplyHead& head)
{
    const std::string& location = head.location;
    if (location.find("://") != std::string::npos && kvwin::LowerText(location).compare(0, 7, "http://") != 0)
        return kServerError;
    if (HasLineBreak(location))
        return kServerError;
    const UrlParts parts = SplitUrl(location, 4095);
    // The comparison includes the port. The old credentials are dropped before those of the new
    // address are looked at, so a user and password written in the location itself are still used.
    if (!parts.host.empty() && HostOnly(parts.host) != HostOnly(hostname)) {
        hostname = parts.host;
        username.clear();
        password.clear();
    }
    if (!parts.user.empty() || !parts.password.empty()) {
        username = parts.user;
        password = parts.password;
    }
    // hostname and remotename_ now describe the new address; the kRedirect returned tells the
    // caller to start the operation again with them.
    remotename_ = parts.path.empty() ? "/" : parts.path;
    return kRedirect;
}

// Reads the rest of a redirect's reply and throws it away before the connection is closed. The
// deadline covers the whole reading, so a body without end cannot hold the caller.
void THttpGet::Drain()
{
    if (socket_ == winsock::INVALID_SOCKET)
        return;
    aborted_ = false;
    std::string buffer(2048, '\0');
    int got = 0;
    DataDeadline watch = DataDeadline::Whole(ReplyDeadlineMs(), GetTickCount());
    while (ReceiveSome(buffer.data(), 2048, got, watch) > 0) {
    }
}

// ---- the body ----

// Moves the body to sink: chunked, of a declared length (nothing beyond it), or to the close.
HttpGetResult THttpGet::ReceiveBody(const HttpReplyHead& head, const std::function<bool(const char*, std::size_t)>& sink)
{
    // Chunked encoding overrides a declared length; -1 stands for a length that is not known, in
    // which case the body ends with the connection.
    const std::int64_t declared = head.chunked ? -1 : head.contentLength;
    std::int64_t received = 0;
    ChunkedDecoder chunks;
    bool sinkFailed = false;
    // received grows by what the sink accepted, after decoding, so chunk headers are not counted.
    // sinkFailed separates a refusal by the sink, returned as kAborted, from a damaged chunk
    // stream, returned as kFailed.
    const auto deliver = [&](const char* data, std::size_t count) {
        if (!sink(data, count)) {
            sinkFailed = true;
            return false;
        }
        received += static_cast<std::int64_t>(count);
        return true;
    };
    const auto take = [&](const char* data, std::size_t count) {
        if (head.chunked)
            return chunks.Feed(data, count, deliver);
        // With 100 bytes declared and 90 received, a block of 30 is cut to 10; the surplus never
        // reaches the file.
        if (declared >= 0)
            count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), declared - received));
        return count == 0 || deliver(data, count);
    };
    std::string buffer(kBlock, '\0');
    // Bytes read while looking for a head come first, or the body would lack its beginning.
    if (!preRead_.empty() && !take(preRead_.data(), preRead_.size()))
        return sinkFailed ? kAborted : kFailed;
    lastUpdate_ = GetTickCount();
    TransferPace pace;
    // A body that stalls or only trickles ends at the reply time-out.
    DataDeadline watch(ReplyDeadlineMs(), SpeedLimit, GetTickCount());
    for (;;) {
        // Tested before waiting, so that a finished body, even an empty one, does not sit waiting
        // for a server that keeps the connection open.
        if ((head.chunked && chunks.Done()) || (declared >= 0 && received >= declared))
            break;
        int got = 0;
        // With a speed limit the blocks are small, so the waits between them stay short.
        const int r = ReceiveSome(buffer.data(), SpeedLimit > 0 ? 2048 : kBlock, got, watch);
        if (r > 0 && SpeedLimit > 0 && !Paused)
            pace.Throttle(SpeedLimit, got);
        // With a declared length a break in the connection is known to leave the body short, hence
        // the separate result.
        if (r < 0)
            return aborted_ ? kAborted : (declared >= 0 ? kShort : kFailed);
        if (r == 0)
            break;
        if (!take(buffer.data(), static_cast<std::size_t>(got)))
            return sinkFailed || aborted_ ? kAborted : kFailed;
        if (GetTickCount() - lastUpdate_ > 300) {
            lastUpdate_ = GetTickCount();
            Progress(ResumeOffset + received);
            if (Paused)
                pace.rate = 0;
            else
                pace.Measure(received);
            Status(pace.Line(kTextDownload, static_cast<std::uint64_t>(ResumeOffset + received), Paused,
                             DataSize > 0 ? static_cast<std::uint64_t>(DataSize) : 0),
                   3);
            TProtoFtp::PumpOneMessage();
        }
        if (aborted_)
            return kAborted;
    }
    TransferredBytes = received;
    // A close ends a body of unknown length properly, but not a chunked one whose final chunk has
    // not come or one below its declared length.
    if (head.chunked && !chunks.Done())
        return kShort;
    if (declared >= 0 && received < declared)
        return kShort;
    Progress(DataSize > 0 ? DataSize : 0);
    return kOk;
}

// ---- the operations ----

HttpGetResult THttpGet::Download()
{
    // Resume may be switched off below when there is too little to resume, so the caller's wish is
    // remembered and put back on each way out after that.
    const bool resumeAsked = Resume;
    TransferredBytes = 0;
    ResumeOffset = 0;
    HttpGetResult result = Preamble("Download");
    if (result != kOk)
        return result;
    // Checked before connecting, so an existing file costs no request. When resuming, the existing
    // file is what the download builds on.
    if (!Resume && FsPathKind(localname.c_str()) == 1)
        return kExists;
    DownloadTarget target;
    if (Resume) {
        // The new file starts as a copy of the partial one; the overlap asked again (at least
        // 4096 bytes) must equal what is there before anything is added.
        const std::int64_t size = target.OpenForResume(localname);
        if (size >= 8192) {
            // For 10000 bytes: 5904 / 1024 is 5, so the request starts at 5120 and 4880 bytes
            // overlap. Rounding down to 1024 makes the overlap 4096 to 5119 bytes.
            ResumeOffset = (size - 4096) / 1024 * 1024;
        } else {
            // Below 8192 bytes the whole file is fetched again from the start.
            if (target.IsOpen())
                target.Fail(false);
            Resume = false;
        }
    }
    // Has to follow the choice of ResumeOffset, which decides on the Range header and the version.
    // The extra headers are cleared next, as they hold for one request.
    const std::string head = BuildHttpRequest(HttpRequestKind::Get);
    AdditionalHeaders.clear();
    if (head.empty()) {
        Resume = resumeAsked;
        if (target.IsOpen())
            target.Fail(false);
        return kServerError;
    }
    result = OpenConnection();
    if (result != kOk) {
        Status("Connect error" + std::to_string(result), 3);
        Resume = resumeAsked;
        if (target.IsOpen())
            target.Fail(false);
        return result;
    }
    Status("Connect", 3);
    Status(MaskRequestLog(head), 3);
    Progress(0);
    HttpReplyHead reply;
    if (SendText(head))
        result = ReadReply(reply);
    else
        result = kFailed;
    // A range elsewhere than asked would put bytes in the wrong place.
    if (result == kOk && ResumeOffset > 0 && preRead_.empty() && (!reply.rangeSeen || reply.rangeStart != ResumeOffset))
        result = kNoResume;
    // The length in a partial reply covers just the requested range; adding the offset gives the
    // size of the whole file, which the percentages refer to.
    if (result == kOk && reply.contentLength >= 0)
        DataSize = reply.contentLength + ResumeOffset;
    if (result == kRedirect)
        Drain();
    // A new local file is opened only after the server has agreed, so that a refused request
    // leaves none behind.
    if (result == kOk && !Resume && !target.Open(localname))
        result = kLocalName;
    if (result == kOk) {
        const std::int64_t overlapEnd = Resume ? static_cast<std::int64_t>(target.Written()) : 0;
        std::int64_t position = ResumeOffset;
        bool mismatch = false;
        FsHandle old = 0;
        bool oldOpen = false;
        // The old file is read through a handle of its own for the comparison, while target writes
        // the new one. If it cannot be opened or positioned, the comparison finds no bytes and the
        // download ends as a mismatch.
        if (Resume) {
            old = FsOpen(localname.c_str(), fmOpenRead | fmShareDenyNone);
            oldOpen = LastFileError == 0 && FsSeek64(old, ResumeOffset, 0) == ResumeOffset;
        }
        DWORD lastFlush = GetTickCount();
        const auto sink = [&](const char* data, std::size_t count) {
            // Compares until position reaches overlapEnd, then writes. With an old size of 10000
            // and an offset of 5120, a first block of 8192 bytes has 4880 compared and the other
            // 3312 written.
            if (position < overlapEnd) {
                const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(overlapEnd - position, static_cast<std::int64_t>(count)));
                std::string mine(k, '\0');
                std::size_t have = 0;
                while (oldOpen && have < k) {
                    // FsRead takes a 16-bit count, so the comparison reads in steps of at most
                    // 32768 bytes.
                    const std::size_t step = std::min<std::size_t>(k - have, 32768);
                    WORD n = 0;
                    FsRead(old, mine.data() + have, static_cast<WORD>(step), n);
                    if (n == 0 || LastFileError != 0)
                        break;
                    have += n;
                }
                if (have != k || std::memcmp(mine.data(), data, k) != 0) {
                    mismatch = true;
                    return false;
                }
                position += static_cast<std::int64_t>(k);
                data += k;
                count -= k;
            }
            if (count == 0)
                return true;
            position += static_cast<std::int64_t>(count);
            if (!target.Write(data, count)) {
                aborted_ = true;
                return false;
            }
            // A long download goes to the disk now and then, so that a crash loses little.
            if (GetTickCount() - lastFlush > 30000) {
                lastFlush = GetTickCount();
                target.Flush();
            }
            return true;
        };
        const DWORD started = GetTickCount();
        result = ReceiveBody(reply, sink);
        // Closed before Commit, so that this handle no longer holds the old file when the new one
        // is to be finished under its name.
        if (oldOpen)
            FsClose(old);
        // ReceiveBody can only report that the sink refused; the flag restores the real reason.
        if (mismatch)
            result = kMismatch;
        if (result == kOk && position < overlapEnd)
            result = kShort;  // the reply ended inside what the file already held
        if (result == kOk && !target.Commit())
            result = kLocalName;
        // Replaces the count set by ReceiveBody and is measured from the offset, so compared
        // overlap bytes are included.
        TransferredBytes = position - ResumeOffset;
        if (result == kOk)
            Status(TransferSpeedLine("http://" + hostname + remotename_, localname,
                                     static_cast<std::uint64_t>(TransferredBytes), static_cast<std::int32_t>(GetTickCount() - started)),
                   4);
    }
    if (target.IsOpen())
        target.Fail(result != kMismatch && result != kOk);
    Resume = resumeAsked;
    CloseConnection();
    return result;
}

// Sets ResumeOffset to 0 first, since an offset left from an earlier transfer would add a Range
// header to the request.
HttpGetResult THttpGet::Delete()
{
    ResumeOffset = 0;
    HttpGetResult result = Preamble("Delete");
    if (result != kOk)
        return result;
    const std::string head = BuildHttpRequest(HttpRequestKind::Delete);
    AdditionalHeaders.clear();
    if (head.empty())
        return kServerError;
    result = OpenConnection();
    if (result != kOk) {
        Status("Connect error" + std::to_string(result), 3);
        return result;
    }
    Status("Connect", 3);
    Status(MaskRequestLog(head), 3);
    HttpReplyHead reply;
    result = SendText(head) ? ReadReply(reply) : kFailed;
    if (result == kOk)
        Status("Delete complete", 3);
    else if (result == kRedirect)
        Drain();
    CloseConnection();
    return result;
}

// Sends the local file from StartOffset on as the body of a PUT. The file is opened before
// anything is sent, because its size goes into the head.
HttpGetResult THttpGet::Upload(std::int64_t StartOffset)
{
    HttpGetResult result = Preamble("Upload");
    if (result != kOk)
        return result;
    // Other programs are kept from writing to the file while it is open, since the announced
    // length has to match the bytes that follow.
    const FsHandle h = OpenLocalFileHeld(localname, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return kLocalName;
    ResumeOffset = StartOffset;
    DataSize = FsFileSize64(h);
    // An offset equal to the size is accepted and sends an empty body; one beyond the end is
    // refused.
    if (DataSize < 0 || ResumeOffset > DataSize || (ResumeOffset > 0 && FsSeek64(h, ResumeOffset, 0) != ResumeOffset)) {
        FsClose(h);
        return kLocalName;
    }
    const std::string head = BuildHttpRequest(HttpRequestKind::Put);
    AdditionalHeaders.clear();
    if (head.empty()) {
        FsClose(h);
        return kServerError;
    }
    result = OpenConnection();
    if (result != kOk) {
        Status("Connect error" + std::to_string(result), 1);
        FsClose(h);
        return result;
    }
    Progress(0);
    Status(MaskRequestLog(head), 3);
    std::int64_t position = ResumeOffset;
    bool ok = SendText(head);
    // With a speed limit the blocks are small, so that the waits between them stay short.
    const std::size_t blockSize = SpeedLimit > 0 ? 2048 : 32768;
    std::string block(blockSize, '\0');
    TransferPace pace;
    HttpReplyHead reply;
    bool replied = false;
    lastUpdate_ = GetTickCount();
    const DWORD started = lastUpdate_;
    while (ok && position < DataSize && !aborted_) {
        // A reply before the body is through (a refusal) ends the upload with it.
        if (ReplyWaiting()) {
            result = ReadReply(reply);
            replied = true;
            if (result != kOk)
                break;
        }
        if (Paused) {
            TProtoFtp::PumpOneMessage();
            YieldDelay(100);
            continue;
        }
        WORD n = 0;
        // The block sizes of 2048 and 32768 both fit the 16-bit count, and the rest of the file
        // limits the last block.
        FsRead(h, block.data(), static_cast<WORD>(std::min<std::int64_t>(static_cast<std::int64_t>(blockSize), DataSize - position)), n);
        // The file ended early or could not be read. The announced length can no longer be met, so
        // the upload is given up instead of waiting for a reply.
        if (n == 0 || LastFileError != 0) {
            aborted_ = true;
            break;
        }
        ok = SendText(block.substr(0, n));
        position += n;
        if (SpeedLimit > 0)
            pace.Throttle(SpeedLimit, n);
        if (GetTickCount() - lastUpdate_ > 300) {
            lastUpdate_ = GetTickCount();
            Progress(position);
            pace.Measure(position - ResumeOffset);
            Status(pace.Line(kTextUpload, static_cast<std::uint64_t>(position), false, static_cast<std::uint64_t>(DataSize)),
                   3);
            TProtoFtp::PumpOneMessage();
        }
    }
    FsClose(h);
    TransferredBytes = position - ResumeOffset;
    // A refusal read during the upload stands; otherwise the reply follows the body.
    if (!replied || result == kOk) {
        // An abort comes before the reply: after an incomplete body the server would still be
        // waiting for the rest, and reading its answer would last until the time-out.
        if (aborted_)
            result = kAborted;
        else if (!replied)
            result = ok ? ReadReply(reply) : kFailed;
    }
    if (result == kOk) {
        Progress(DataSize);
        Status(TransferSpeedLine(localname, "http://" + hostname + remotename_,
                                 static_cast<std::uint64_t>(TransferredBytes), static_cast<std::int32_t>(GetTickCount() - started)),
               4);
    }
    CloseConnection();
    return result;
}

// ---- the URL download's client ----

namespace {

// Keeps one THttpGet for its whole life, so repeated downloads, for instance after a redirect,
// share its Winsock binding. The public fields of the interface are copied in before each download
// and the changed ones copied back after it.
class UrlClient final : public THttpDownload {
public:
    int Download() override
    {
        get_.protocol = "http";
        get_.hostname = host;
        get_.username = user;
        get_.password = password;
        get_.SetRemoteName(remoteName);
        get_.localname = localName;
        get_.FirewallHost = proxyHost;
        get_.proxyusername = proxyUser;
        get_.proxypassword = proxyPassword;
        get_.Resume = resume;
        // The handlers look up onStatus and onProgress when called, so either may be unset. They
        // capture this, which is sound because get_ is a member and does not outlive the object.
        get_.OnStatusMessage = [this](void*, const std::string& line, void*, std::int16_t kind) {
            if (onStatus)
                onStatus(line, kind);
        };
        get_.OnProgressMessage = [this](void*, std::int16_t& percent) {
            if (onProgress)
                onProgress(percent);
        };
        const int result = get_.Download();
        // A redirect changed where the next request goes.
        host = get_.hostname;
        user = get_.username;
        password = get_.password;
        remoteName = get_.remotename();
        return result;
    }
    void Abort() override { get_.Abort(); }

private:
    THttpGet get_;
};

}  // namespace

// The caller owns the client; destroying it closes the connection and gives up its use of Winsock.
std::unique_ptr<THttpDownload> MakeHttpDownload() { return std::make_unique<UrlClient>(); }
