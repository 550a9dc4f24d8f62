// The FTP transport's control connection: sending command lines, reading and classifying
// replies, noticing a lost connection, the keep-alive, disconnect and abort.
#include "remote/tovinftp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/enginequestions.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "remote/ftpsession.h"

using namespace winsock;

namespace {

// Caps one receive and the unread text carried over in ReplyBuffer between replies.
constexpr std::size_t kReplyBufferMax = 999;
constexpr std::size_t kLastReplyMax = 259;

// Errors that mean the control connection is gone.
bool IsLinkGone(int error)
{
    return error == WSAENETDOWN || error == WSAECONNABORTED || error == WSAECONNRESET || error == WSAENOTCONN ||
           error == WSAESHUTDOWN;
}

// The casts to unsigned char are needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
bool StartsNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// One select for readability (or writability) of s; 1 ready, 0 not, -1 failed.
int SelectOne(SOCKET s, bool write, long milliseconds)
{
    const WinSockEntries* ws = WinSock();
    winsock::fd_set set;
    FdZero(&set);
    FdSet(s, &set);
    winsock::timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int r = ws->select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &tv);
    if (r < 0)
        return -1;
    return r > 0 && FdIsSet(s, &set) ? 1 : 0;
}

}  // namespace

TTovinFtp::TTovinFtp(TComponent* owner) : TProtoFtp(owner)
{
    char library[260] = {};
    GetPrivateProfileString("Configuration", "Winsock", "", library, sizeof library, "korvane.ini");
    const std::string settings = ConnectionSettingsFile();
    UploadBlockSize = static_cast<std::int32_t>(
        static_cast<int>(GetPrivateProfileInt("General", "UploadBlockSize", 512, settings.c_str())));
    // A missing value already reads as 512; this catches a stored zero or negative one, so the
    // block size stays at least 1.
    if (UploadBlockSize < 1)
        UploadBlockSize = 512;
    ModeFromLocalFile = GetPrivateProfileInt("General", "GetModeFromLocalFile", 0, settings.c_str()) != 0;
    WinsockBound = BindWinSock(library);
    FirewallMode = -1;
    PassiveMode = true;
    sizesExact_ = true;
    textMasks_ = DefaultTextMasks;
    // When the library cannot be started, the binding is given back here and WinsockBound cleared,
    // so the destructor does not stop or release it again.
    if (!StartWinSock()) {
        if (WinsockBound)
            ReleaseWinSock();
        WinsockBound = false;
    }
}

TTovinFtp::~TTovinFtp()
{
    // The order matters: sockets are closed while the library still runs, then it is stopped, and
    // its entries are released last because the calls go through them.
    if (WinsockBound) {
        const WinSockEntries* ws = WinSock();
        if (DataSocket != INVALID_SOCKET)
            ws->closesocket(DataSocket);
        if (ControlSocket != INVALID_SOCKET)
            ws->closesocket(ControlSocket);
        StopWinSock();
        ReleaseWinSock();
    }
    WinsockBound = false;
}

// Activity and idle times use this clock, which tests can replace. The reply and data deadlines
// read GetTickCount directly, so a test clock does not move them.
DWORD TTovinFtp::Now() const { return clock_ != nullptr ? clock_() : GetTickCount(); }

// ---- sending ----

std::int16_t TTovinFtp::SendCommandLine(const char* line)
{
    if (ControlSocket == INVALID_SOCKET)
        return ReplyNone;
    if (line != nullptr) {
        // Input left from an earlier command is dropped before sending, otherwise a late reply
        // would be taken as the answer to this line. A null line skips this, since the reply it
        // wants may already be waiting in ReplyBuffer.
        if (!DrainInput(ControlSocket)) {
            CloseControlConnection();
            FireStatusText("OFFLINE", LogOffline);
            return ReplyNone;
        }
        if (SendControlText(ControlSocket, line) != 0)
            return ReplyNone;
    }
    return ReadServerReply(ControlSocket);
}

std::int16_t TTovinFtp::SendControlText(SOCKET s, const std::string& text)
{
    std::string logged = text;
    if (StartsNoCase(text, "PASS"))
        logged = "PASS ***********";
    else if (StartsNoCase(text, "ACCT "))
        logged = "ACCT ***********";
    else if (const std::size_t at = text.find("Proxy-Authorization:"); FirewallMode == 9 && at != std::string::npos)
        logged = text.substr(0, at + 27) + "***********";
    FireStatusMessage(logged, LogDialogue);
    return SendBytes(s, text.data(), static_cast<int>(text.size()));
}

// Repeats send until count bytes have gone, because one call may take only part of them. On the
// control socket a failure also updates the connection state: an interrupted call only marks it
// lost, a dead link closes it and shows it offline.
std::int16_t TTovinFtp::SendBytes(SOCKET s, const char* buffer, int count)
{
    const WinSockEntries* ws = WinSock();
    if (ws == nullptr || s == INVALID_SOCKET)
        return -1;
    int sent = 0;
    while (sent < count) {
        int r = ws->send(s, buffer + sent, count - sent, 0);
        LastActivity = Now();
        const int error = r <= 0 ? ws->WSAGetLastError() : 0;
        if (r == 0 && error != 0)
            r = -1;
        if (r < 0) {
            MessageBeep(0);
            if (s == ControlSocket) {
                if (error == WSAEINTR)
                    ConnectionLost = true;
                else if (IsLinkGone(error)) {
                    CloseControlConnection();
                    FireStatusText("OFFLINE", LogOffline);
                }
            }
            return -1;
        }
        if (r == 0)
            return -1;  // nothing moved and no error: the peer takes nothing more
        sent += r;
        ConnectionLost = false;
    }
    return 0;
}

// Reads and discards until a 1 ms select finds nothing more. False means the peer closed, the link
// is gone or the call was interrupted; other receive errors just end the draining.
bool TTovinFtp::DrainInput(SOCKET s)
{
    const WinSockEntries* ws = WinSock();
    if (ws == nullptr || s == INVALID_SOCKET)
        return false;
    // Carried-over lines are pending input too, so they are dropped along with what the socket
    // still holds.
    if (s == ControlSocket)
        ReplyBuffer.clear();
    const DWORD start = Now();
    LastActivity = start;
    char scratch[512];
    // A server that keeps sending cannot hold the caller longer than about 20 seconds. The
    // unsigned subtraction stays right when the tick count wraps.
    while (Now() - start < 20000) {
        const int ready = SelectOne(s, false, 1);
        if (ready <= 0)
            break;
        const int got = ws->recv(s, scratch, sizeof scratch, 0);
        if (got == 0)
            return false;
        if (got < 0) {
            const int error = ws->WSAGetLastError();
            if (IsLinkGone(error) || error == WSAEINTR)
                return false;
            break;
        }
    }
    return true;
}

// ---- receiving ----

// The reply time-out of the connection settings ([General] httptimeout, seconds), in ms.
DWORD TTovinFtp::ReplyDeadline()
{
    int seconds = GetPrivateProfileInt("General", "httptimeout", 30, ConnectionSettingsFile().c_str());
    if (seconds <= 0)
        seconds = 30;
    return static_cast<DWORD>(seconds) * 1000;
}

// Waits in slices of 100 ms so that messages are handled in between; that is how a pause or an
// abort reaches this loop. The pause check comes before the deadline check, so time spent paused
// does not count as silence.
int TTovinFtp::AwaitData(SOCKET s, bool write, DataDeadline& watch)
{
    for (;;) {
        if (!HoldWhilePaused(watch))
            return -1;
        if (watch.Expired(GetTickCount())) {
            FireStatusMessage("No response (timeout)!", LogWarning);
            return 0;
        }
        const int ready = SelectOne(s, write, 100);
        if (ready != 0)
            return ready;
        PumpOneMessage();
    }
}

bool TTovinFtp::HoldWhilePaused(DataDeadline& watch)
{
    while (paused_ && !aborted_) {
        watch.Restart(GetTickCount());
        PumpOneMessage();
    }
    return !aborted_;
}

// Takes complete lines from the buffered text, receiving more when none is left, until one
// qualifies as the final line of a reply. Its first digit is the result and its text goes to
// LastReply; lines before it are only logged and scanned for server features.
std::int16_t TTovinFtp::ReadServerReply(SOCKET s)
{
    aborted_ = false;
    LastReply.clear();
    const WinSockEntries* ws = WinSock();
    if (ws == nullptr || s == INVALID_SOCKET)
        return ReplyNone;
    // Text received beyond the previous reply comes first. With "220 Hi" CR LF "331" buffered, the
    // line is "220 Hi" and "331" waits for its rest.
    std::string work = s == ControlSocket ? ReplyBuffer : std::string();
    std::int16_t result = ReplyNone;
    bool final = false;
    // The whole reply has the connection's reply time-out, however its bytes trickle in.
    const DWORD started = GetTickCount();
    const DWORD deadline = ReplyDeadline();
    for (;;) {
        // Complete lines first: carried-over lines answer before anything is received.
        while (!final) {
            const std::size_t end = work.find_first_of("\r\n");
            if (end == std::string::npos)
                break;
            std::string line = work.substr(0, end);
            std::size_t next = end + 1;
            // Takes the second character of a CR LF pair along. If the pair is split between two
            // receives, the late LF makes an empty line, which the length test below skips.
            if (next < work.size() && (work[next] == '\r' || work[next] == '\n'))
                ++next;
            work.erase(0, next);
            FireStatusMessage(line, LogDialogue);
            if (ParsingFeatures)
                ParseFeatureLine(line);
            if (line.find("WAR-FTPD") != std::string::npos)
                ServerIsWarFtpd = true;
            if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
                !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
                continue;
            char digit = line[0];
            const char fourth = line.size() > 3 ? line[3] : ' ';
            // A dash after the code, as in "230-Welcome", marks a reply that goes on; only a later
            // line with a blank there ends it.
            if (fourth == '-')
                continue;
            // A longer code is accepted when the whole first word is digits, as in "1234 text";
            // "220x text" is passed over as ordinary text.
            if (fourth != ' ') {
                const std::size_t blank = line.find(' ');
                const std::string code = line.substr(0, blank);
                if (!std::all_of(code.begin(), code.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                    continue;
                // Applies only to codes of more than three digits: "1500 NOOP" counts as class 2,
                // while "150 NOOP" has its blank in fourth place, never gets here and stays class
                // 1.
                if (blank != std::string::npos && line.compare(blank, 5, " NOOP") == 0 && digit == '1')
                    digit = '2';
            }
            final = true;
            result = static_cast<std::int16_t>(digit - '0');
            LastReply = line.substr(0, kLastReplyMax);
        }
        if (final)
            break;
        // Wait for more: a half line waits for its rest.
        LastActivity = Now();
        int ready = 0;
        // Waits a second at a time to keep messages moving. The limit runs from the start of the
        // reply, so bytes that trickle in do not extend it.
        while ((ready = SelectOne(s, false, 1000)) == 0 && !aborted_ && GetTickCount() - started < deadline)
            PumpOneMessage();
        if (!aborted_ && GetTickCount() - started >= deadline) {
            // The connection is out of step with a reply that never ended: it is given up.
            FireStatusMessage("No response (timeout)!", LogWarning);
            if (s == ControlSocket) {
                ReplyBuffer.clear();
                ConnectionLost = true;
                CloseControlConnection();
                FireStatusText("OFFLINE", LogOffline);
            }
            return ReplyNone;
        }
        bool failed = ready < 0;
        int got = 0;
        if (ready > 0 && TimedOut == 0 && !aborted_) {
            char chunk[kReplyBufferMax];
            // Asks only for what fits under the cap: with 990 characters held, 9 more. At least 1
            // is requested, because a receive of zero bytes would return 0 and look like a close
            // by the server.
            const std::size_t room = kReplyBufferMax > work.size() ? kReplyBufferMax - work.size() : 0;
            got = ws->recv(s, chunk, static_cast<int>(std::max<std::size_t>(room, 1)), 0);
            if (got < 0)
                failed = true;
            else
                work.append(chunk, static_cast<std::size_t>(got));
        }
        if (failed) {
            const int error = ws->WSAGetLastError();
            LinkGoneOnReceive(s, error);
            // An interrupted call counts as an abort unless the time-out timer has fired. If the
            // wait had already lasted over a second, the connection is marked lost as well.
            if (error == WSAEINTR && TimedOut == 0) {
                if (Now() - LastActivity > 1000)
                    ConnectionLost = true;
                return ReplyAborted;
            }
            return ReplyNone;
        }
        if (aborted_)
            return ReplyAborted;
        if ((ready > 0 && got == 0) || TimedOut != 0)
            break;  // closed by the server, or the time-out timer fired (the caller reads TimedOut)
        ConnectionLost = false;
        PumpOneMessage();
        if (aborted_)
            return ReplyAborted;
    }
    // What follows the final line is kept for the next call, since a server may send two replies
    // in one packet.
    if (s == ControlSocket)
        ReplyBuffer = work.substr(0, kReplyBufferMax);
    return result;
}

void TTovinFtp::LinkGoneOnReceive(SOCKET s, int error)
{
    if (s == ControlSocket && IsLinkGone(error)) {
        ConnectionLost = true;
        CloseControlConnection();
        FireStatusText("OFFLINE", LogOffline);
    }
}

std::int16_t TTovinFtp::ReceiveBytes(SOCKET s, char* buffer, int count)
{
    // One deadline covers all count bytes; it is not restarted for each piece.
    return ReceiveBytes(s, buffer, count, DataDeadline::Whole(ReplyDeadline(), GetTickCount()));
}

// A peer that accepted and then says nothing (a proxy that never answers) holds the connection
// no longer than the reply time-out.
std::int16_t TTovinFtp::ReceiveBytes(SOCKET s, char* buffer, int count, const DataDeadline& watch)
{
    aborted_ = false;
    replyTimedOut_ = false;
    LastReply.clear();
    const WinSockEntries* ws = WinSock();
    if (ws == nullptr || s == INVALID_SOCKET)
        return 0;
    int have = 0;
    while (have < count) {
        int ready = 0;
        while ((ready = SelectOne(s, false, 100)) == 0 && !aborted_ && !watch.Expired(GetTickCount()))
            PumpOneMessage();
        if (aborted_)
            return ReplyAborted;
        if (ready == 0) {
            FireStatusMessage("No response (timeout)!", LogWarning);
            replyTimedOut_ = true;
            return 0;
        }
        const int got = ready > 0 ? ws->recv(s, buffer + have, count - have, 0) : -1;
        if (got < 0) {
            const int error = ws->WSAGetLastError();
            LinkGoneOnReceive(s, error);
            return error == WSAEINTR && TimedOut == 0 ? ReplyAborted : 0;
        }
        if (got == 0 || TimedOut != 0) {
            // The timer flag is cleared here, so callers tell a passed deadline by ReplyTimedOut()
            // and not by TimedOut.
            TimedOut = 0;
            return 0;
        }
        ConnectionLost = false;
        have += got;
    }
    LastActivity = Now();
    return static_cast<std::int16_t>(have);
}

bool TTovinFtp::WaitControlReadable(std::int32_t milliseconds)
{
    // Buffered text counts as readable, because select sees only what is still in the socket.
    if (!ReplyBuffer.empty())
        return true;
    if (ControlSocket == INVALID_SOCKET)
        return false;
    const DWORD start = Now();
    do {
        if (SelectOne(ControlSocket, false, 100) == 1)
            return true;
    } while (static_cast<std::int32_t>(Now() - start) < milliseconds);
    return false;
}

// May be called repeatedly: once the socket is closed and connected_ cleared, further calls do
// nothing. Clearing busy_ ends the state of a command that was cut off.
void TTovinFtp::CloseControlConnection()
{
    if (!connected_ && ControlSocket == INVALID_SOCKET)
        return;
    if (ControlSocket != INVALID_SOCKET && WinSock() != nullptr)
        WinSock()->closesocket(ControlSocket);
    ControlSocket = INVALID_SOCKET;
    connected_ = false;
    busy_ = false;
}

// ---- server system and features ----

std::int16_t TTovinFtp::DetectHostTypeBySyst()
{
    if (SendCommandLine("SYST\r\n") == 5)
        return 0;
    const std::string upper = kvwin::UpperText(LastReply);
    struct Mark {
        const char* text;
        std::int16_t type;
    };
    // The first match in table order wins, so "215 UNIX Type: L8" gives 1. VMS is tried only after
    // all of these, and in capitals only.
    static constexpr Mark kMarks[] = {{"UNIX", 1},  {"CLIX", 1},       {"ULTRIX", 1},      {"MVS", 4},
                                      {"QVT", 5},   {"NCSA", 6},       {"CHAMELEON", 7},   {"MSDOS", 3},
                                      {"WINDOWS_NT", 8}, {"OS/400", 17}, {"BS-2000", 18}};
    for (const Mark& m : kMarks)
        if (upper.find(m.text) != std::string::npos)
            return m.type;
    return LastReply.find("VMS") != std::string::npos ? 2 : 0;
}

void TTovinFtp::ParseFeatureLine(const std::string& line)
{
    if (line.find("LIST -laT") != std::string::npos) {
        ServerListsLaT = true;
        HostType = 20;
    } else if (line.find("MDTM YYYYMMDDHHMMSS") != std::string::npos) {
        canUseMdtm_ = true;
    }
}

bool TTovinFtp::SetTransferMode(char mode)
{
    // CurrentType starts as 'X', so the first request for 'A' or 'I' is sent; repeating the same
    // mode costs no round trip.
    if (mode == CurrentType)
        return true;
    const std::int16_t cls = SendCommandLine(mode == 'A' ? "TYPE A\r\n" : "TYPE I\r\n");
    CurrentType = mode;
    return cls != ReplyNone;
}

void TTovinFtp::SetShowHiddenFiles(bool value)
{
    showHiddenFiles_ = value;
    // Cached listings were read under the old setting and would show the wrong set of files.
    ClearListingCache();
}

void TTovinFtp::SetTextExtensions(const char* masks)
{
    textMasks_ = std::string(masks != nullptr ? masks : "").substr(0, 511);
}

// ---- keep-alive ----

void TTovinFtp::SetKeepAliveString(const std::string& value)
{
    // The form is "seconds,command", such as "60,NOOP". Without a comma the present setting stays
    // untouched.
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos)
        return;
    const std::string seconds = value.substr(0, comma);
    // At most five digits are accepted, which keeps stoi within range. Anything else gives 0,
    // which turns the keep-alive off.
    const bool numeric = !seconds.empty() && seconds.size() < 6 &&
                         std::all_of(seconds.begin(), seconds.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    KeepAliveSeconds = numeric ? std::stoi(seconds) : 0;
    KeepAliveCommand = value.substr(comma + 1, 255);
}

std::string TTovinFtp::GetKeepAliveString()
{
    return KeepAliveSeconds != 0 ? std::to_string(KeepAliveSeconds) + "," + KeepAliveCommand : std::string();
}

void TTovinFtp::SendKeepAlive()
{
    if (KeepAliveSeconds < 1 || busy_ || !connected_)
        return;
    const DWORD now = Now();
    if (now - LastActivity <= static_cast<DWORD>(KeepAliveSeconds) * 1000u)
        return;
    if (WinSock() != nullptr && WinSock()->WSAIsBlocking())
        return;
    // LastActivity still equal to the mark means only the keep-alive itself has used the
    // connection, so IdleSince stays. With 60 seconds set and user traffic ending at 0 s, a
    // command goes out at about 61 s and the next at 122 s, both counting idleness from 0.
    if (KeepAliveMark != LastActivity)
        IdleSince = LastActivity;
    if (now - IdleSince > 3600000u) {
        KeepAliveSeconds = 0;  // an hour without the user's own traffic: let the server end it
        return;
    }
    if (!IsSafeCommandArgument(KeepAliveCommand))
        return;
    // The reply wait pumps messages, which could lead back in here; busy_ turns such a nested call
    // away.
    busy_ = true;
    SendCommandLine((KeepAliveCommand + "\r\n").c_str());
    busy_ = false;
    // Must follow the command, which moves LastActivity itself; a mark taken earlier would make
    // the keep-alive look like user traffic and the hour would never run out.
    KeepAliveMark = LastActivity;
}

// ---- disconnect, abort, checks ----

std::int16_t TTovinFtp::Disconnect()
{
    if (!connected_)
        return 3;
    const WinSockEntries* ws = WinSock();
    if (ws != nullptr && ws->WSAIsBlocking()) {
        ws->WSACancelBlockingCall();
        return 4;
    }
    std::int16_t result = 0;
    // QUIT is sent only on a connection not known to be lost, with a 15 second timer over the
    // whole exchange. TimedOut is tested again after each step because the timer can fire during
    // any of them.
    if (!ConnectionLost && ws != nullptr) {
        StartFtpTimeout(15000);
        TimedOut = 0;
        if (ControlSocket != INVALID_SOCKET && DrainInput(ControlSocket) && TimedOut == 0) {
            const bool writable = SelectOne(ControlSocket, true, 1000) == 1 && TimedOut == 0;
            if (writable)
                SendControlText(ControlSocket, "QUIT\r\n");
            // connected_ is checked again because a failed send may have closed the socket. No
            // answer within 10 seconds still leaves the result at 0.
            if (writable && connected_ && TimedOut == 0 && SelectOne(ControlSocket, false, 10000) == 1 &&
                TimedOut == 0 && ReadServerReply(ControlSocket) != 2)
                result = aborted_ ? 1 : 2;
        }
        StopFtpTimeout();
        TimedOut = 0;
    }
    CloseControlConnection();
    success_ = result == 0;
    return result;
}

// Only raises the flag and breaks a blocking call; the waiting loops see aborted_ and return on
// their own. Further calls send no second status until a new read clears the flag.
void TTovinFtp::Abort()
{
    if (!aborted_ && WinsockBound) {
        aborted_ = true;
        const WinSockEntries* ws = WinSock();
        if (ws != nullptr && ws->WSAIsBlocking())
            ws->WSACancelBlockingCall();
        FireStatusText("Cancel pressed!", LogDialogue);
    }
    success_ = true;
}

bool TTovinFtp::CheckConnected()
{
    if (connected_ && !busy_)
        return true;
    ShowFtpMessage(GetActiveWindow(), connected_ ? "Command in progress!" : "Not connected!", false);
    return false;
}

int TTovinFtp::ShowFtpMessage(HWND, const std::string& text, bool withCancel)
{
    // With nobody to answer, the text goes to the log and 0 is returned, which is neither IDOK nor
    // IDCANCEL.
    if (UnattendedMode) {
        FireStatusMessage(text, LogWarning);
        PumpOneMessage();
        return 0;
    }
    if (text.empty())
        return 0;
    ChoiceQuestion q;
    q.text = text;
    q.caption = "ftp";
    q.buttons = withCancel ? "&OK;&Cancel" : "&OK";
    const int answer = TheEngineQuestions().AskChoice(q);
    // Answer 0 is the first button, OK; any other also sets aborted_, so a running transfer stops.
    if (withCancel && answer != 0) {
        aborted_ = true;
        return IDCANCEL;
    }
    return IDOK;
}

bool IsSafeCommandArgument(const std::string& text)
{
    // The explicit length 3 brings the NUL into the search set; built from the literal alone, the
    // string would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::int16_t TTovinFtp::SendCommandWith(const char* verb, const std::string& argument)
{
    // Checked before the line is put together, so nothing reaches the server and the caller sees
    // the same class 0 as for a missing reply.
    if (!IsSafeCommandArgument(argument)) {
        FireStatusMessage(std::string("Refused: a name with a line break or NUL for ") + verb, LogWarning);
        return ReplyNone;
    }
    return SendCommandLine((std::string(verb) + " " + argument + "\r\n").c_str());
}
