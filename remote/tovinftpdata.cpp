// The FTP transport's data connections and transfers: passive and active connections, the
// download loop (through the download target, so a broken download never costs the old file),
// the upload loop and the recursive upload of a local folder.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/entrynames.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/transferrate.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "remote/ftpsession.h"
#include "remote/tovinftp.h"

using namespace winsock;

namespace {

// A from of 0 means no range is set, and the data port is then left to the system. Otherwise from
// <= next <= to holds, with next the port to be tried first by the following active connection.
struct PortRange {
    std::uint16_t from = 0, to = 0, next = 0;
};
// The range sits in a function-local static, so it exists on first use whatever order the static
// objects of the program are built in.
PortRange& Range()
{
    static PortRange range;
    return range;
}
void ResetPortRange() { Range() = {}; }
const kvhost::GlobalReset kPortRangeReset(kvhost::ResetStage::Subsystem, &ResetPortRange);

// Without a speed limit the loops move up to this many bytes per call.
constexpr std::size_t kFastBlock = 256 * 1024;
// Progress and speed lines go out at most this often in the middle of a transfer, so that fast
// blocks do not spend their time on the display.
constexpr DWORD kProgressEveryMs = 200;
// A long download is flushed to the disk this often, so that a crash loses little of it.
constexpr DWORD kFlushEveryMs = 30000;

std::string Dotted(std::uint32_t networkAddress)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&networkAddress);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// A resume continues only a partial file of at least this size, and asks for its last bytes
// again to compare them with the server's.
constexpr std::int64_t kResumeMinimum = 8192;
// Must not exceed kResumeMinimum, because GetFile subtracts it from the resume offset: the
// smallest resume asks for 8192 - 512 = 7680, still a valid position.
constexpr std::size_t kVerifyBytes = 512;

// The last count bytes of a local file; shorter when it cannot be read.
std::string LocalTail(const std::string& name, std::size_t count)
{
    // LastFileError is the shared status of the last file call, so it has to be tested before
    // another Fs call replaces it.
    const FsHandle f = FsOpen(name.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return {};
    std::string tail(count, '\0');
    // A file shorter than count is not read at all: got stays 0 and the result is empty. GetFile
    // takes a length other than kVerifyBytes as a failed resume.
    const std::int64_t size = FsFileSize64(f);
    DWORD got = 0;
    if (size >= static_cast<std::int64_t>(count) && FsSeek64(f, size - static_cast<std::int64_t>(count), 0) >= 0)
        got = FsReadLong(f, tail.data(), static_cast<DWORD>(count));
    FsClose(f);
    // A failed read reports -1 in an unsigned DWORD; without this test it would become a resize to
    // about four billion characters.
    tail.resize(got == static_cast<DWORD>(-1) ? 0 : got);
    return tail;
}

}  // namespace

// ---- port range ----

void SetFtpPortRange(std::uint16_t from, std::uint16_t to)
{
    // Accepts a range only above the well-known ports and with at least two ports in it; other
    // input switches the range off.
    PortRange& r = Range();
    if (from >= 1024 && from < to) {
        r.from = from;
        r.to = to;
        // A next port that still lies in the new range is kept, so loading the settings again does
        // not go back to ports used a moment ago. With next at 5004, a change from 5000-5010 to
        // 5002-5020 goes on at 5004.
        if (r.next < from || r.next > to)
            r.next = from;
    } else {
        r = {};
    }
}

std::uint16_t FtpPortRangeFrom() { return Range().from; }
std::uint16_t FtpPortRangeTo() { return Range().to; }

// Hands out the ports of the range in turn and wraps at the end: 5000-5002 gives 5000, 5001, 5002,
// 5000. The comparison with to comes before the increment, so a range ending at 65535 does not
// overflow. Without a range the result is 0.
std::uint16_t NextDataPort()
{
    PortRange& r = Range();
    const std::uint16_t port = r.next;
    if (r.from != 0)
        r.next = r.next >= r.to ? r.from : static_cast<std::uint16_t>(r.next + 1);
    return port;
}

// Both values are clamped before they are narrowed to 16 bits; otherwise 70000 would turn into
// port 4464. Two values beyond the limit both become 65535, which SetFtpPortRange refuses as an
// empty range.
void LoadFtpPortRange()
{
    const std::string settings = ConnectionSettingsFile();
    const UINT from = GetPrivateProfileInt("General", "PortFrom", 0, settings.c_str());
    const UINT to = GetPrivateProfileInt("General", "PortTo", 0, settings.c_str());
    SetFtpPortRange(static_cast<std::uint16_t>(std::min<UINT>(from, 65535)), static_cast<std::uint16_t>(std::min<UINT>(to, 65535)));
}

// ---- replies ----

std::uint64_t ExpectedSizeFromReply(const std::string& reply)
{
    // Finds the size in a reply such as "150 Opening data connection for a.zip (1234 bytes)": the
    // last " BYTES" in any case, then back over the digits before it, here to 1234. The result 0
    // stands for an unknown size.
    std::string upper = reply;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The search runs from the end because the file name, which may itself contain " bytes",
    // usually comes before the size.
    const std::size_t at = upper.rfind(" BYTES");
    if (at == std::string::npos)
        return 0;
    std::size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(upper[start - 1])))
        --start;
    // At most 19 digits are converted: the largest such number, 9999999999999999999, still fits in
    // 64 unsigned bits, so stoull cannot throw for its range.
    if (start == at || at - start > 19)
        return 0;
    return std::stoull(upper.substr(start, at - start));
}

// Takes the numbers from a PASV reply with or without parentheses. "227 Entering Passive Mode
// (192,168,1,2,19,137)" gives the address 0xC0A80102 and the port 19 * 256 + 137 = 5001, both in
// host order. The output parameters stay untouched when the result is false.
bool ParsePasvReply(const std::string& reply, std::uint32_t& address, std::uint16_t& port)
{
    // The six numbers after the code: h1,h2,h3,h4,p1,p2.
    const std::size_t comma = reply.find(',');
    if (comma == std::string::npos)
        return false;
    // The first comma follows h1, so walking back over its digits finds the start of the list and
    // passes by the reply code and the text.
    std::size_t start = comma;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(reply[start - 1])))
        --start;
    unsigned values[6] = {};
    std::size_t i = start;
    for (int n = 0; n < 6; ++n) {
        while (i < reply.size() && reply[i] == ' ')
            ++i;
        // Four digits are enough to see that a number is too large, and the limit keeps v from
        // overflowing on a long run of digits.
        std::size_t digits = 0;
        unsigned v = 0;
        while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i])) && digits < 4) {
            v = v * 10 + static_cast<unsigned>(reply[i] - '0');
            ++i;
            ++digits;
        }
        // No digits also covers a comma in plain text, as in "Ok, passive", where nothing numeric
        // stands before it.
        if (digits == 0 || v > 255)
            return false;
        values[n] = v;
        while (i < reply.size() && reply[i] == ' ')
            ++i;
        if (n < 5) {
            if (i >= reply.size() || reply[i] != ',')
                return false;
            ++i;
        }
    }
    address = (values[0] << 24) | (values[1] << 16) | (values[2] << 8) | values[3];
    port = static_cast<std::uint16_t>(values[4] * 256 + values[5]);
    return true;
}

// ---- data connections ----

std::int16_t TTovinFtp::ConnectDataSocket()
{
    // Connects DataSocket to DataAddress and DataPort, both in network order and set by
    // OpenDataConnection beforehand. Behind a proxy the socket goes to the proxy instead, which is
    // then asked for a tunnel to DataHost and the same port.
    const WinSockEntries& ws = *WinSock();
    DataSocket = ws.socket(AF_INET, SOCK_STREAM, 0);
    if (DataSocket == INVALID_SOCKET || aborted_)
        return TransferFailed;
    const bool proxied = FirewallMode == 6 || FirewallMode == 7 || FirewallMode == 9;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = proxied ? ProxyAddress : DataAddress;
    a.sin_port = proxied ? ProxyPort : DataPort;
    bool ok = !aborted_ && ws.connect(DataSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (ok && proxied) {
        // The port is stored in network order but the proxy wants it as decimal text; htons swaps
        // it back, being its own inverse.
        const std::string target = DataHost + ":" + std::to_string(ws.htons(DataPort));
        if (FirewallMode == 9) {
            // A request that could not be sent counts as status 0, which lies outside the accepted
            // 200 to 299 and so closes the socket below.
            const std::int16_t status = SendControlText(DataSocket, HttpConnectRequest(target)) == 0
                                            ? ReadProxyReply(DataSocket) : 0;
            ok = status >= 200 && status <= 299;
        } else {
            ok = SocksConnect(false, true, target, DataSocket) == 0;
        }
    }
    if (!ok) {
        ws.closesocket(DataSocket);
        DataSocket = INVALID_SOCKET;
        return aborted_ ? TransferAborted : TransferFailed;
    }
    return TransferOk;
}

// Leaves DataSocket in one of three states when it succeeds: connected to the server (passive),
// connected to a SOCKS proxy that waits for the server (SocksPending), or listening
// (DataListening). The caller sends its transfer command next, and TakeDataPeer then turns each
// state into the socket that carries the data.
bool TTovinFtp::OpenDataConnection(char mode)
{
    // The type is settled before PASV or PORT, so that no TYPE command falls between the data
    // connection and the transfer command.
    if (!SetTransferMode(mode))
        return false;
    const WinSockEntries& ws = *WinSock();
    DataListening = false;
    if (PassiveMode) {
        // Until a passive connection has worked, passive mode is an attempt: PassiveMode drops to
        // ForcePassive, and when that is false a failed connection falls through to PORT below. A
        // PASV the server refuses goes on to PORT in either case.
        PassiveMode = ForcePassive;
        const std::int16_t cls = SendCommandLine("PASV\r\n");
        if (cls == 2) {
            std::uint32_t host = 0;
            std::uint16_t port = 0;
            if (ParsePasvReply(LastReply, host, port)) {
                const std::uint32_t named = ws.ntohl(host);  // ntohl and htonl are the same swap
                DataAddress = named;
                DataPort = ws.htons(port);
                DataHost = Dotted(named);
                // A server that names another host than itself is not followed there unless
                // the user allowed it: the data go to the control connection's peer (through a
                // proxy: to the server's name).
                if (named != ControlPeer && GetPrivateProfileInt("General", "PasvOtherHost", 0,
                                                                 ConnectionSettingsFile().c_str()) == 0) {
                    const bool proxied = FirewallMode == 6 || FirewallMode == 7 || FirewallMode == 9;
                    // The port of "name:2121" belongs to the control connection and has to go,
                    // because ConnectDataSocket appends the data port to DataHost.
                    std::string server = hostname.substr(0, hostname.find(':'));
                    // Just the host is replaced; DataPort keeps the port from the PASV reply,
                    // where the server is listening.
                    DataAddress = ControlPeer;
                    // A proxy gets the name and resolves it on its side, while a direct connection
                    // uses DataAddress and needs DataHost for the log line.
                    DataHost = proxied ? server : Dotted(ControlPeer);
                    FireStatusMessage("PASV names " + Dotted(named) + ", connecting to " + DataHost, LogDialogue);
                }
            }
            if (ConnectDataSocket() == TransferOk) {
                // One working passive connection settles the question: later transfers stay
                // passive and no longer fall back to PORT when a connection fails.
                PassiveMode = true;
                ForcePassive = true;
                return true;
            }
            // True here means ForcePassive was set, so the failure is final instead of leading to
            // the active way.
            if (PassiveMode) {
                if (DataSocket != INVALID_SOCKET)
                    ws.closesocket(DataSocket);
                DataSocket = INVALID_SOCKET;
                return false;
            }
        } else if (cls == ReplyNone || cls == ReplyAborted) {
            if (DataSocket != INVALID_SOCKET)
                ws.closesocket(DataSocket);
            // Silence or an abort says nothing against passive mode, so the attempt's temporary
            // change is taken back for the next transfer.
            PassiveMode = true;
            DataSocket = INVALID_SOCKET;
            return false;
        }
    }
    std::uint32_t portAddress = 0;
    std::uint16_t portNumber = 0;
    if (FirewallMode == 6 || FirewallMode == 7) {
        // Active through SOCKS: the proxy listens for the server.
        DataSocket = ws.socket(AF_INET, SOCK_STREAM, 0);
        if (DataSocket == INVALID_SOCKET || aborted_) {
            if (DataSocket != INVALID_SOCKET)
                ws.closesocket(DataSocket);
            DataSocket = INVALID_SOCKET;
            return false;
        }
        sockaddr_in proxy{};
        proxy.sin_family = AF_INET;
        proxy.sin_addr.s_addr = ProxyAddress;
        proxy.sin_port = ProxyPort;
        // The first true asks the proxy to listen for the server instead of connecting to it; the
        // address and port it listens on are then in BindAddress and BindPort.
        if (aborted_ || ws.connect(DataSocket, reinterpret_cast<sockaddr*>(&proxy), sizeof proxy) != 0 ||
            SocksConnect(true, true, hostname, DataSocket) != 0) {
            ws.closesocket(DataSocket);
            DataSocket = INVALID_SOCKET;
            return false;
        }
        portAddress = BindAddress;
        portNumber = BindPort;
        // Both values are in network order, so their bytes in memory already have the order PORT
        // wants: port 5001 is 0x1389 and gives "19,137".
        const auto* ab = reinterpret_cast<const unsigned char*>(&portAddress);
        const auto* pb = reinterpret_cast<const unsigned char*>(&portNumber);
        const std::string line = "PORT " + std::to_string(ab[0]) + "," + std::to_string(ab[1]) + "," +
                                 std::to_string(ab[2]) + "," + std::to_string(ab[3]) + "," + std::to_string(pb[0]) +
                                 "," + std::to_string(pb[1]) + "\r\n";
        const std::int16_t cls = SendCommandLine(line.c_str());
        if (cls == 2) {
            // The proxy reports a second time once the server has connected. That report cannot
            // come before the transfer command is sent, so TakeDataPeer reads it later.
            SocksPending = true;
            return true;
        }
        ws.closesocket(DataSocket);
        DataSocket = INVALID_SOCKET;
        // With no reply at all no box is shown here; the caller just gets false.
        if (cls != ReplyNone)
            ShowFtpMessage(GetActiveWindow(), "PORT command failed!", false);
        return false;
    }
    // Active, direct.
    DataSocket = ws.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (DataSocket == INVALID_SOCKET) {
        ShowFtpMessage(GetActiveWindow(), "Create socket failed!", false);
        return false;
    }
    // Each failure after the socket exists ends here, so that no listener stays open and
    // DataSocket does not keep a closed handle. A null text fails without a message.
    auto fail = [&](const char* text) {
        ws.closesocket(DataSocket);
        DataSocket = INVALID_SOCKET;
        if (text != nullptr)
            ShowFtpMessage(GetActiveWindow(), text, false);
        return false;
    };
    // sin_port stays 0 from the initialisation, which lets the system choose a free port unless a
    // range sets one below.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = INADDR_ANY;
    const PortRange& r = Range();
    if (r.from != 0) {
        bool bound = false;
        // One try per port of the range, so 5000-5010 gives 11 tries and each port is tried once.
        // The start is where the last connection stopped, which avoids a port that may still be
        // held by the transfer before.
        for (int tries = r.to - r.from + 1; tries > 0 && !bound; --tries) {
            local.sin_port = ws.htons(NextDataPort());
            if (ws.bind(DataSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
                bound = true;
            else if (ws.WSAGetLastError() != WSAEADDRINUSE)
                return fail("Bind failed!");
        }
        if (!bound)
            return fail("Bind failed!");
    } else if (ws.bind(DataSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        return fail("Bind failed!");
    }
    // Without a range the port is known only after bind, so it is read back from the socket for
    // the PORT line.
    sockaddr_in bound{};
    int len = sizeof bound;
    if (ws.getsockname(DataSocket, reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        return fail("GetSockName failed!");
    // The socket must listen before PORT goes out, since the server may connect as soon as it has
    // the transfer command. One waiting peer is enough for one transfer.
    if (ws.listen(DataSocket, 1) != 0)
        return fail("Listen failed!");
    // The listener is bound to INADDR_ANY and has no address to name. The local end of the control
    // connection gives the address of the interface that reaches the server.
    sockaddr_in control{};
    len = sizeof control;
    if (ControlSocket == INVALID_SOCKET || ws.getsockname(ControlSocket, reinterpret_cast<sockaddr*>(&control), &len) != 0)
        return fail("GetSockName failed!");
    const auto* ab = reinterpret_cast<const unsigned char*>(&control.sin_addr.s_addr);
    const auto* pb = reinterpret_cast<const unsigned char*>(&bound.sin_port);
    const std::string line = "PORT " + std::to_string(ab[0]) + "," + std::to_string(ab[1]) + "," + std::to_string(ab[2]) +
                             "," + std::to_string(ab[3]) + "," + std::to_string(pb[0]) + "," + std::to_string(pb[1]) + "\r\n";
    const std::int16_t cls = SendCommandLine(line.c_str());
    if (cls == 2) {
        DataListening = true;
        return true;
    }
    return fail(cls != ReplyNone ? "PORT command failed!" : nullptr);
}

// This is also the way a cancel gets into a transfer: a progress handler that answers false sets
// aborted_, which the transfer loops test after reporting.
void TTovinFtp::ReportProgress(std::int32_t percent)
{
    if (!FireProgress(static_cast<std::int16_t>(std::clamp(percent, 0, 100))))
        aborted_ = true;
}

// Call it after the server has accepted the transfer command, since a listening socket waits here
// for the server to connect. The caller closes the socket it gets.
SOCKET TTovinFtp::TakeTransferSocket()
{
    const SOCKET s = TakeDataPeer(DataSocket, DataListening);
    DataListening = false;
    if (s == INVALID_SOCKET)
        DataSocket = INVALID_SOCKET;
    return s;
}

// The data socket of a transfer: the passive one, the accepted peer of the listener, or the
// proxy's connection once its second reply says the server came.
SOCKET TTovinFtp::TakeDataPeer(SOCKET& dataSocket, bool listening)
{
    // A pending SOCKS connection is dealt with first: the socket is already the right one, but the
    // proxy's second reply must be read off it, or its bytes would end up in the file.
    if (SocksPending) {
        // Cleared before the read, so that a failed reply does not make the next transfer wait for
        // one.
        SocksPending = false;
        char reply[10] = {};
        // A SOCKS4 reply is 8 bytes and grants with code 90 after a zero byte; a SOCKS5 reply with
        // an IPv4 address is 10 bytes, starts with 5 and grants with 0.
        const int length = FirewallMode == 6 ? 8 : 10;
        const bool ok = ReceiveBytes(dataSocket, reply, length) == length && !aborted_ &&
                        reply[0] == (FirewallMode == 6 ? 0 : 5) && static_cast<unsigned char>(reply[1]) == (FirewallMode == 6 ? 90 : 0);
        if (!ok) {
            WinSock()->closesocket(dataSocket);
            dataSocket = INVALID_SOCKET;
        }
        return dataSocket;
    }
    // A passive connection was completed in OpenDataConnection and can be used as it is.
    if (!listening)
        return dataSocket;
    const WinSockEntries& ws = *WinSock();
    // A server that never comes holds the accept no longer than the reply deadline.
    DataDeadline watch(ReplyDeadline(), 0, GetTickCount());
    if (AwaitData(dataSocket, false, watch) != 1) {
        ws.closesocket(dataSocket);
        dataSocket = INVALID_SOCKET;
        return dataSocket;
    }
    sockaddr_in peer{};
    int len = sizeof peer;
    const SOCKET s = ws.accept(dataSocket, reinterpret_cast<sockaddr*>(&peer), &len);
    // The listener has served its one connection and goes before the peer takes its place. If
    // accept failed, INVALID_SOCKET is what the caller sees.
    ws.closesocket(dataSocket);
    dataSocket = s;
    return s;
}

// Reads the reply that ends a download, with a timeout of 15 seconds. A reply such as 426 or 550
// that arrives in time is a failure even when the announced size was reached.
std::int16_t TTovinFtp::FinishTransferReply(bool sizeReached)
{
    FireStatusText("Waiting for server...", LogDialogue);
    TimedOut = 0;
    StartFtpTimeout(15000);
    const std::int16_t cls = ReadServerReply(ControlSocket);
    // The flag is read before the timer is stopped and TimedOut is set back, because the decision
    // below still needs it.
    const bool timedOut = TimedOut != 0;
    StopFtpTimeout();
    TimedOut = 0;
    if (cls == ReplyAborted)
        return TransferAborted;
    if (cls == 2)
        return TransferOk;
    // No final reply (silence or a closed connection): complete only with the announced size.
    if ((cls == ReplyNone || timedOut) && sizeReached)
        return TransferOk;
    return TransferFailed;
}

// Moves the data from the socket to out until the server closes the connection, then asks for the
// final reply. offset is the size of the local part already there, so position counts in terms of
// the whole file. Inside the loop aborted_ marks each early end, and failed tells an error from a
// cancel by the user.
std::int16_t TTovinFtp::ReceiveData(std::uint64_t offset, std::uint64_t size, DownloadTarget& out)
{
    const WinSockEntries& ws = *WinSock();
    FireStatusText("Download", LogDialogue);
    aborted_ = false;
    // LastReply must still be the answer to RETR here, since its text may carry the size; another
    // command in between would replace it.
    if (size == 0)
        size = ExpectedSizeFromReply(LastReply);
    // Just the first block of a text transfer is examined, and only when a size is known.
    bool textCheck = CurrentType == 'A' && size != 0;
    const SOCKET s = TakeTransferSocket();
    if (s == INVALID_SOCKET)
        return TransferFailed;
    const std::int32_t limit = GetSpeedLimit();
    // With a limit the receives stay small, so that the throttle's waits stay short and even.
    std::size_t chunk = kFastBlock;
    if (limit > 0 && limit < 500)
        chunk = 16;
    else if (limit > 0 && limit <= 10000)
        chunk = 512;
    else if (limit > 0)
        chunk = 2048;
    // The buffer has the full size whatever the limit; chunk alone decides how much a receive may
    // take.
    std::vector<char> buffer(kFastBlock);
    std::uint64_t position = offset;
    DWORD lastReport = Now();
    DWORD lastFlush = lastReport;
    TransferPace pace;
    std::int16_t result = TransferOk;
    bool failed = false;
    std::size_t verified = 0;
    // A server that stalls or trickles its data would hold the transfer for ever: the reply
    // deadline ends it, as a success only when every announced byte is in.
    DataDeadline watch(ReplyDeadline(), limit, GetTickCount());
    for (;;) {
        // The result is above 0 when data or the end of the connection can be read, 0 when the
        // deadline has passed and below 0 for an error or an abort.
        const int ready = AwaitData(s, false, watch);
        // All bytes are in but the server keeps the connection open: the loop ends as if it had
        // closed, and the final reply decides.
        if (ready == 0 && size != 0 && position >= size)
            break;
        if (ready <= 0) {
            // aborted_ is set for a failure too, because the server then has to be told to stop in
            // the same way; failed is worked out first, while aborted_ still shows whether the
            // user cancelled.
            failed = ready == 0 || !aborted_;
            aborted_ = true;
            break;
        }
        const int got = ws.recv(s, buffer.data(), static_cast<int>(chunk), 0);
        if (got < 0) {
            // WSAEINTR comes from a blocking call that was cancelled, so it counts as an abort and
            // not as a network error.
            failed = ws.WSAGetLastError() != WSAEINTR;
            aborted_ = true;
            break;
        }
        // In stream mode the server marks the end of the file by closing the data connection, so
        // this is the normal way out.
        if (got == 0)
            break;
        watch.Took(static_cast<std::uint64_t>(got), GetTickCount());
        // Below 500 the first receive takes up to 16 bytes and the later ones a single byte, which
        // spreads the little that is allowed evenly.
        if (limit > 0 && limit < 500)
            chunk = 1;
        atLeastOneByteTransferred_ = true;
        if (textCheck) {
            textCheck = false;
            if (IsBinaryData(buffer.data(), static_cast<std::size_t>(got)))
                FireStatusText("WARNING! Binary file transferred in Text mode!", LogDialogue);
            if (aborted_)
                break;
        }
        std::size_t skip = 0;
        // On a resume the first bytes repeat the end of the partial file and are compared, not
        // written. They may come in pieces: with 512 to check, a receive of 300 is compared whole,
        // and of the next 1000 bytes 212 are compared and 788 written.
        if (verified < verifyBytes_.size()) {
            skip = std::min(static_cast<std::size_t>(got), verifyBytes_.size() - verified);
            // The comparison comes before any write, so a mismatch leaves the partial file as it
            // was.
            if (std::memcmp(buffer.data(), verifyBytes_.data() + verified, skip) != 0) {
                ShowFtpMessage(GetActiveWindow(), "Source and target different!", false);
                aborted_ = true;
                break;
            }
            verified += skip;
        }
        if (skip < static_cast<std::size_t>(got) &&
            !out.Write(buffer.data() + skip, static_cast<std::size_t>(got) - skip)) {
            ShowFtpMessage(GetActiveWindow(), "Error writing, disk probably full!", false);
            aborted_ = true;
            break;
        }
        // The compared bytes are already part of offset, so counting them again would put position
        // 512 past the true end of a resumed file.
        position += static_cast<std::uint64_t>(got) - skip;
        // A receiveLimit_ of 0 means no limit. The block that crosses it has already been written,
        // so the target can hold up to one block more than the limit.
        if (receiveLimit_ != 0 && position - offset > receiveLimit_) {
            overLimit_ = true;
            aborted_ = true;
            break;
        }
        if (limit > 0)
            pace.Throttle(limit, got);
        // The difference of two unsigned tick counts stays right when the counter wraps past its
        // maximum.
        if (Now() - lastFlush >= kFlushEveryMs) {
            lastFlush = Now();
            out.Flush();
        }
        if (Now() - lastReport >= kProgressEveryMs) {
            lastReport = Now();
            LastActivity = lastReport;
            pace.Measure(static_cast<std::int64_t>(position - offset));
            // Position includes the resumed part, so a resume at 5000 of 10000 bytes starts at 50
            // percent and not at 0.
            if (size != 0)
                ReportProgress(static_cast<std::int32_t>(position * 100 / size));
            FireStatusMessage(pace.Line(kTextDownload, position, paused_, size), LogDialogue);
            // The loop itself handles no window messages, so one is let through with each report;
            // the abort test follows right after.
            PumpOneMessage();
        }
        if (aborted_)
            break;
    }
    // The data connection is closed before the exchange on the control connection, so a server
    // still sending notices that nobody reads.
    ws.closesocket(s);
    DataSocket = INVALID_SOCKET;
    if (aborted_) {
        if (ControlSocket != INVALID_SOCKET) {
            // These are the Telnet interrupt and the start of a data mark, sent as urgent data so
            // that a server busy with the transfer looks at its control connection.
            const char interrupt[3] = {'\xff', '\xf4', '\xff'};
            ws.send(ControlSocket, interrupt, 3, MSG_OOB);
            // The data mark's last byte is a string of its own because a hex escape takes all hex
            // digits that follow: in "\xf2ABOR" the A and B would become part of the number.
            SendControlText(ControlSocket, std::string("\xf2") + "ABOR\r\n");
            // An abort can bring two replies, one for the broken transfer and one for ABOR. Both
            // are read if they come, or the next command would take a late one for its own answer.
            // The waits keep a silent server from holding the program.
            if (WaitControlReadable(5000))
                ReadServerReply(ControlSocket);
            if (WaitControlReadable(1000))
                ReadServerReply(ControlSocket);
        }
        result = failed ? TransferFailed : TransferAborted;
        // After a failure the flag is cleared, since the user did not cancel and a caller may go
        // on with the next file. A real cancel stays visible to it.
        aborted_ = !failed;
    } else {
        result = FinishTransferReply(size != 0 && position >= size);
        if (result == TransferOk && size != 0)
            ReportProgress(100);
    }
    // GetFile compares this position with the expected size and derives the speed from it, so it
    // is set on the failure paths of the loop too.
    TransferPosition = position;
    LastActivity = Now();
    success_ = result == TransferOk;
    return result;
}

// Opens the local target before it talks to the server, so that an unusable local name costs no
// data connection. Then come the data connection, REST for a resume, RETR and ReceiveData, and the
// target is committed or given up by the result. From busy_ = true on, each return has to clear it
// again.
std::int16_t TTovinFtp::GetFile(const char* remoteName, const char* localName, std::uint64_t remoteSize,
                                FtpTransferModeChar mode, bool resume)
{
    const std::string remote = remoteName != nullptr ? remoteName : "";
    const std::string local = localName != nullptr ? localName : "";
    canResume_ = false;
    atLeastOneByteTransferred_ = false;
    if (!IsSafeCommandArgument(remote))
        return TransferFailed;
    busy_ = true;
    DownloadTarget out;
    std::int64_t offset = 0;
    // Bytes left from an earlier resume would be compared with the start of this file, so they are
    // dropped even when nothing is resumed.
    verifyBytes_.clear();
    if (resume) {
        // Gives the size of the partial file, or a negative value when it cannot be opened.
        offset = out.OpenForResume(local);
        if (offset < 0) {
            busy_ = false;
            return TransferFailed;
        }
        if (offset < kResumeMinimum) {
            // Too little to be worth a resume: start anew.
            out.Fail(false);
            offset = 0;
            if (!out.Open(local)) {
                busy_ = false;
                return TransferFailed;
            }
        } else {
            // The last bytes of the partial file are asked for again and compared with what
            // the server sends: a partial file of another file is not continued.
            verifyBytes_ = LocalTail(local, kVerifyBytes);
            if (verifyBytes_.size() != kVerifyBytes) {
                out.Fail(false);
                busy_ = false;
                return TransferFailed;
            }
        }
    } else if (!out.Open(local)) {
        busy_ = false;
        return TransferFailed;
    }
    if (remoteSize != 0)
        ReportProgress(0);
    // ModeFromLocalFile decides whether the local or the remote name is used for choosing between
    // text and binary.
    const char chosen = ChooseTransferMode(mode, ModeFromLocalFile ? PathNamePart(local).c_str() : remote.c_str());
    std::int16_t result = TransferFailed;
    if (OpenDataConnection(chosen)) {
        // The restart lies before the end of the partial file by the bytes to compare: with 10000
        // bytes there, REST 9488 brings the last 512 again. A new download has offset 0 and sends
        // no REST.
        const std::int64_t restAt = offset - static_cast<std::int64_t>(verifyBytes_.size());
        // REST goes after PASV or PORT because it applies to the command that directly follows,
        // which must be RETR. The server agrees with a reply of class 3; otherwise
        // TransferNoResume tells the caller that this file cannot be continued there.
        if (offset != 0 && SendCommandLine(("REST " + std::to_string(restAt) + "\r\n").c_str()) != 3) {
            if (DataSocket != INVALID_SOCKET)
                WinSock()->closesocket(DataSocket);
            DataSocket = INVALID_SOCKET;
            out.Fail(false);
            busy_ = false;
            return TransferNoResume;
        }
        FireFileTransferMessage(remote.c_str(), local.c_str());
        // The clock starts before RETR, so the server's delay in opening the file counts in the
        // reported speed.
        const DWORD start = Now();
        const std::int16_t cls = SendCommandLine(("RETR " + remote + "\r\n").c_str());
        if (cls != 1) {
            if (DataSocket != INVALID_SOCKET)
                WinSock()->closesocket(DataSocket);
            DataSocket = INVALID_SOCKET;
            // The class of the refusing reply itself is the result, so a caller can tell a 4xx
            // from a 5xx reply.
            result = cls;
        } else {
            TransferPosition = static_cast<std::uint64_t>(offset);
            std::uint64_t expected = remoteSize != 0 ? remoteSize : ExpectedSizeFromReply(LastReply);
            result = ReceiveData(static_cast<std::uint64_t>(offset), expected, out);
            // A good final reply is not enough when the size is known: the position must match it
            // exactly, and too many bytes fail as well as too few.
            if (result == TransferOk && expected != 0 && TransferPosition != expected)
                result = TransferFailed;
            // The commit comes last, after the reply and the size have been checked, and its own
            // failure turns the download into a failed one.
            if (result == TransferOk && !out.Commit())
                result = TransferFailed;
            if (result == TransferOk)
                FormatTransferSpeed([this](const std::string& line, std::int16_t kind) { FireStatusMessage(line, kind); },
                                    "ftp://" + hostname + CurrentDir + "/" + remote, local,
                                    TransferPosition - static_cast<std::uint64_t>(offset),
                                    static_cast<std::int32_t>(Now() - start));
        }
    }
    // Covers the ends not handled above: no data connection, a refused RETR, a broken transfer and
    // a failed commit.
    if (result != TransferOk)
        out.Fail(resume || atLeastOneByteTransferred_);
    busy_ = false;
    return result;
}

// ---- upload ----

// Each send hands over only what the socket takes at once (it is non-blocking), after a wait for
// room within the reply deadline: a server that stops reading ends the upload as a failure.
std::int32_t TTovinFtp::SendAll(SOCKET s, const char* buffer, std::int32_t count, DataDeadline& watch,
                                std::int16_t& code)
{
    // Returns the bytes sent, also when it stops part way, or -1 when an error came before the
    // first one; code says how it ended. With 1000 bytes to send and a break after 400 the result
    // is 400 with TransferFailed, so the position stays true.
    const WinSockEntries& ws = *WinSock();
    std::int32_t sent = 0;
    while (sent < count && !aborted_) {
        const int ready = AwaitData(s, true, watch);
        if (ready != 1) {
            code = ready < 0 && aborted_ ? TransferAborted : TransferFailed;
            return sent > 0 ? sent : -1;
        }
        const int r = ws.send(s, buffer + sent, count - sent, 0);
        LastActivity = Now();
        // The socket can fill up again between the wait and the send. That is no error: the loop
        // goes back to waiting under the same deadline.
        if (r < 0 && ws.WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        if (r <= 0) {
            code = aborted_ ? TransferAborted : TransferFailed;
            return sent > 0 ? sent : -1;
        }
        sent += r;
        // Tells the deadline that data moved, so that the time allowed is measured against
        // progress and not for the whole file.
        watch.Took(static_cast<std::uint64_t>(r), GetTickCount());
    }
    code = aborted_ ? TransferAborted : TransferOk;
    return sent;
}

// Sends the file from offset to its end and then reads the server's verdict. The transfer command
// must have been accepted before; the file stays open and belongs to the caller.
std::int16_t TTovinFtp::SendData(std::uint64_t offset, FsHandle file)
{
    FireStatusText("Upload", LogDialogue);
    canResume_ = false;
    const std::int64_t total = FsFileSize64(file);
    FsSeek64(file, static_cast<std::int64_t>(offset), 0);
    aborted_ = false;
    const SOCKET s = TakeTransferSocket();
    if (s == INVALID_SOCKET)
        return TransferFailed;
    ReportProgress(0);
    // A larger send buffer lets each call hand over a whole block without waiting in between.
    const int sendBuffer = 1 << 20;
    WinSock()->setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer), sizeof sendBuffer);
    winsock::u_long nonBlocking = 1;
    // Set here and not earlier, because accept and the proxy exchange work on the blocking socket.
    // From now on waiting happens in AwaitData, where the deadline holds.
    WinSock()->ioctlsocket(s, FIONBIO, &nonBlocking);
    bool textCheck = CurrentType == 'A';
    const std::int32_t limit = GetSpeedLimit();
    // With a speed limit the blocks are smaller, so that the throttle works in short steps.
    const std::size_t block = limit > 0 ? static_cast<std::size_t>(UploadBlockSize) : kFastBlock;
    std::vector<char> buffer(block);
    std::uint64_t position = offset;
    std::int16_t code = TransferOk;
    DWORD lastReport = Now();
    TransferPace pace;
    DataDeadline watch(ReplyDeadline(), limit, GetTickCount());
    for (;;) {
        if (!HoldWhilePaused(watch))
            break;
        const std::size_t got = FsReadLong(file, buffer.data(), block);
        // A local read error takes the way of an abort; without it the file would look finished
        // and the server would keep a short copy as complete.
        if (LastFileError != 0) {
            aborted_ = true;
            break;
        }
        if (got == 0)
            break;
        if (textCheck) {
            textCheck = false;
            if (IsBinaryData(buffer.data(), got))
                FireStatusText("WARNING! Binary file transferred in Text mode!", LogDialogue);
            if (aborted_)
                break;
        }
        const std::int32_t sent = SendAll(s, buffer.data(), static_cast<std::int32_t>(got), watch, code);
        // What went out before an error still counts, so that TransferPosition shows how far the
        // upload came.
        if (sent > 0)
            position += static_cast<std::uint64_t>(sent);
        if (code != TransferOk)
            break;
        atLeastOneByteTransferred_ = true;
        // The second condition reports the end of the file at once; a small file sent in one block
        // would otherwise show no progress beyond 0.
        if (Now() - lastReport >= kProgressEveryMs || position >= static_cast<std::uint64_t>(total)) {
            lastReport = Now();
            pace.Measure(static_cast<std::int64_t>(position - offset));
            // The test avoids a division by zero for an empty file, and the cap at 100 covers a
            // file that grows while it is sent.
            if (total > 0)
                ReportProgress(static_cast<std::int32_t>(std::min<std::uint64_t>(100, position * 100 / static_cast<std::uint64_t>(total))));
            FireStatusMessage(pace.Line(kTextUpload, position, paused_, static_cast<std::uint64_t>(total)), LogDialogue);
            PumpOneMessage();
        }
        // The throttle counts what was really sent and runs after the report, so the display does
        // not lag behind by its wait.
        if (limit > 0)
            pace.Throttle(limit, sent);
        if (aborted_)
            break;
    }
    std::int16_t result = TransferOk;
    if (aborted_) {
        const WinSockEntries& ws = *WinSock();
        if (ws.WSAIsBlocking())
            ws.WSACancelBlockingCall();
        result = TransferAborted;
        ShowFtpMessage(GetActiveWindow(), "Upload aborted!", false);
    } else if (code == TransferFailed) {
        result = TransferFailed;
    }
    // Closing the data connection tells the server that the file is complete. It must come before
    // the reply is read, since the server answers STOR or APPE after it has seen the end.
    WinSock()->closesocket(s);
    DataSocket = INVALID_SOCKET;
    // An upload counts only when the server confirms it: a 552 "disk full" is a failure.
    const std::int16_t cls = ReadServerReply(ControlSocket);
    // The reply is read after a failed or aborted upload too, which keeps commands and replies in
    // step, but it can only worsen the result and does not turn a failure into a success.
    if (result == TransferOk && cls != 2)
        result = cls == ReplyAborted ? TransferAborted : TransferFailed;
    TransferPosition = position;
    return result;
}

// Decides on a resume whether anything is left to send and from where, then sends STOR or APPE and
// hands the open file to SendData. remoteSize is the size the caller knows for the remote file, 0
// when it knows none.
std::int16_t TTovinFtp::PutFile(const char* localName, const char* remoteName, FtpTransferModeChar mode, bool resume,
                                std::uint64_t remoteSize)
{
    const std::string local = localName != nullptr ? localName : "";
    const std::string remote = remoteName != nullptr ? remoteName : "";
    if (!CheckConnected())
        return TransferFailed;
    if (!IsSafeCommandArgument(remote))
        return TransferFailed;
    busy_ = true;
    atLeastOneByteTransferred_ = false;
    std::int16_t result = TransferFailed;
    const FsHandle file = OpenLocalFileHeld(local, fmOpenRead);
    if (LastFileError != 0) {
        busy_ = false;
        return TransferFailed;
    }
    const char chosen = ChooseTransferMode(mode, ModeFromLocalFile ? PathNamePart(local).c_str() : remote.c_str());
    // A size query that fails gives a negative number, which would turn into a huge unsigned size;
    // it counts as 0 here.
    const std::uint64_t localSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, FsFileSize64(file)));
    // The caller's size is the starting point for a resume and is replaced when the server's SIZE
    // reply gives a number.
    std::int64_t offset = static_cast<std::int64_t>(remoteSize);
    bool sizeNumber = false;
    bool done = false;
    bool ok = true;
    if (resume) {
        if (SizeSupported) {
            // The type has to be set before SIZE, because a server may give different sizes for
            // text and binary.
            if (!SetTransferMode(chosen)) {
                ok = false;
            } else if (SendCommandLine(("SIZE " + remote + "\r\n").c_str()) == 2) {
                if (localSize == remoteSize) {
                    done = true;
                } else {
                    // Skips the code and the spaces after it: "213 12345" gives 12345. When there
                    // is no space, i stays npos, both loops end at once and no number is taken.
                    std::size_t i = LastReply.find(' ');
                    while (i != std::string::npos && i < LastReply.size() && LastReply[i] == ' ')
                        ++i;
                    std::size_t j = i;
                    while (j < LastReply.size() && std::isdigit(static_cast<unsigned char>(LastReply[j])))
                        ++j;
                    if (i != std::string::npos && j > i && j - i <= 19) {
                        offset = std::stoll(LastReply.substr(i, j - i));
                        sizeNumber = true;
                        // The remote file already has the full length, so the upload is a success
                        // without opening a data connection.
                        if (static_cast<std::uint64_t>(offset) == localSize)
                            done = true;
                    }
                }
            } else {
                // A refused SIZE is remembered, so later resumes do not ask again. If the listed
                // sizes are not exact either, no usable offset remains and resuming uploads is
                // switched off.
                SizeSupported = false;
                if (!sizesExact_)
                    resumeUploadSupported_ = false;
            }
        } else if (remoteSize > 0 && localSize == remoteSize) {
            done = true;
        }
    }
    if (done) {
        result = TransferOk;
    } else if (ok && OpenDataConnection(chosen)) {
        // Stays empty when a resume is wanted but the remote size is not known well enough.
        // Nothing is sent then, and the data connection is closed in the else branch below with
        // the result still TransferFailed.
        std::string command;
        if (resume && sizeNumber)
            command = "APPE " + remote;
        else if (resume && remoteSize > 0 && sizesExact_)
            command = "APPE " + remote;
        else if (!resume) {
            command = "STOR " + remote;
            FireFileTransferMessage(local.c_str(), remote.c_str());
        }
        const DWORD start = Now();
        // Class 1 means the server is ready for the data. Another class, even a good one, brings
        // no transfer to feed.
        if (!command.empty() && SendCommandLine((command + "\r\n").c_str()) == 1) {
            TransferPosition = 0;
            // APPE writes at the end of the remote file, so the local file must be read from
            // exactly that offset or the result would have a gap or a repeated part.
            result = SendData(resume ? static_cast<std::uint64_t>(offset) : 0, file);
            if (result == TransferOk)
                FormatTransferSpeed([this](const std::string& line, std::int16_t kind) { FireStatusMessage(line, kind); },
                                    local, "ftp://" + hostname + (remote.find('/') == std::string::npos ? CurrentDir + "/" : "") + remote,
                                    TransferPosition, static_cast<std::int32_t>(Now() - start));
        } else {
            if (DataSocket != INVALID_SOCKET)
                WinSock()->closesocket(DataSocket);
            DataSocket = INVALID_SOCKET;
            // A listener that no server connected to must not be taken for a live one by the next
            // transfer.
            DataListening = false;
        }
    }
    FsClose(file);
    busy_ = false;
    // The cached listing of the target folder is dropped even after a failure, because a broken
    // upload may have left a partial file. With CurrentDir "/pub" and the name "sub/a.txt" the
    // folder is "/pub/sub".
    const std::size_t slash = remote.rfind('/');
    std::string dir = slash == std::string::npos ? CurrentDir : remote.substr(0, slash);
    if (slash != std::string::npos && !IsAbsoluteRemotePath(dir))
        dir = CurrentDir + "/" + dir;
    ForgetCachedListing(dir);
    return result;
}

// ---- folder upload ----

std::int16_t TTovinFtp::PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar mode,
                                   RequestAutoFlags& AutoFlags, std::int16_t options, bool createFirst)
{
    if (!CheckConnected())
        return TransferFailed;
    std::int16_t treeResult = TransferOk;
    // The tree is sent by changing the server's current folder, so the starting folder is kept for
    // the way back.
    const std::string before = GetDirectory();
    const std::string name = remoteName != nullptr ? remoteName : "";
    bool entered = true;
    if (!name.empty()) {
        // With createFirst one MKD comes first and its result is ignored, since the folder may
        // exist. Otherwise it is created only when it cannot be entered, which saves a refused
        // command for existing folders.
        if (createFirst) {
            MakeDir(name);
            SetDirectory(name);
        } else {
            SetDirectory(name);
            if (!success_) {
                MakeDir(name);
                SetDirectory(name);
            }
        }
        // success_ belongs to the last SetDirectory: being inside the folder is what counts, not
        // who created it.
        entered = success_;
    }
    if (!entered) {
        ShowFtpMessage(GetActiveWindow(), "Cannot create remote directory!", true);
    } else {
        std::string localPath = localDir != nullptr ? localDir : "";
        // PutDirTreeWorker appends entry names directly to the path and relies on the backslash at
        // its end.
        if (localPath.empty() || localPath.back() != '\\')
            localPath += '\\';
        if (LocalEntryKind(localPath.substr(0, localPath.size() - 1)) == 2)
            PutDirTreeWorker(localPath, mode, AutoFlags, options, treeResult);
        // Without an absolute path to return to, one step up is taken instead.
        if (IsAbsoluteRemotePath(before))
            SetDirectory(before);
        else
            ChangeDirUp();
    }
    ForgetCachedListing(CurrentDir);
    return aborted_ ? TransferAborted : treeResult;
}

void TTovinFtp::PutDirTreeWorker(std::string& localPath, FtpTransferModeChar mode, RequestAutoFlags& AutoFlags,
                                 std::int16_t options, std::int16_t& treeResult)
{
    // Uploads one level and calls itself for the folders below. On entry the server's current
    // folder must be the one that matches localPath. The name list belongs to this call, and each
    // exit after the listing frees it.
    RemoteNameList names;
    if (!ListRemoteNames(names))
        aborted_ = true;
    if (aborted_) {
        treeResult = TransferAborted;
        return;
    }
    // The one path string is shared by all levels; its length here is what it is cut back to after
    // each subfolder.
    const std::size_t base = localPath.size();
    const LocalTreeEntries local = ListLocalTreeEntries(localPath);
    for (const std::string& entry : local.files) {
        std::string target = UploadTreeName(entry, options);
        bool send = true;
        std::int16_t found = 0;
        // Repeats while the name is taken, so a new name entered by the user is checked against
        // the listing as well. The loop ends when the name is free, when it is confirmed
        // unchanged, or when the file is left out.
        while (send && (found = LookupRemoteName(*names, target.c_str())) != 0) {
            if (!(AutoFlags & AutoOverwriteAll) || !OnRequeststring) {
                // Without a handler nobody can agree to an overwrite, so a file whose name exists
                // is skipped.
                if (!OnRequeststring) {
                    send = false;
                    break;
                }
            }
            // The handler may change target in place; the copy shows afterwards whether the user
            // kept the name, meaning overwrite, or typed another.
            const std::string asked = target;
            const bool yes = OnRequeststring(
                this, found == 1 ? RequestKind::TargetExists : RequestKind::ExistsOtherCase, target, 259, AutoFlags);
            // Cancel ends the tree; a No (Skip, Skip all) leaves this file out and goes on.
            if (AutoFlags == AutoCancel) {
                treeResult = TransferAborted;
                FreeNameList(names);
                return;
            }
            if (!yes) {
                send = false;
                break;
            }
            if (target == asked)
                break;  // overwrite under this name
        }
        if (!send)
            continue;
        // The remote name has no folder part, since the server is already in the right folder. The
        // file is sent whole, without a resume.
        const std::int16_t r = PutFile((localPath + entry).c_str(), target.c_str(), mode, false, 0);
        if (r == TransferAborted) {
            treeResult = TransferAborted;
            FreeNameList(names);
            return;
        }
        // A failed file is not the end of the tree if the user wants to go on. treeResult then
        // stays as it is, and aborted_ is cleared because a read error may have set it, which
        // would stop the folders below.
        if (r != TransferOk) {
            if (!GoOnAfterFailedUpload(entry)) {
                treeResult = TransferAborted;
                FreeNameList(names);
                return;
            }
            aborted_ = false;
        }
    }
    // Folders come after the files, because entering one changes the server's current folder,
    // while the files above rely on it.
    for (const std::string& entry : local.folders) {
        if (treeResult != TransferOk || aborted_)
            break;
        const std::string target = UploadTreeName(entry, options);
        const bool listed = LookupRemoteName(*names, target.c_str()) != 0;
        // Asked anew for each folder, as the way back after the recursion depends on it.
        const std::string here = GetDirectory();
        if (!listed)
            MakeDir(target);
        SetDirectory(target);
        // A listed name may not be a folder that can be entered, so creating it is tried once. If
        // that does not help, this folder is skipped, and the server has stayed where it was.
        if (!success_ && listed) {
            MakeDir(target);
            SetDirectory(target);
        }
        if (!success_)
            continue;
        // With "C:\a\" and the entry "b" the next level works on "C:\a\b\", and the resize to the
        // old length restores the path without a copy per level.
        localPath += entry + "\\";
        PutDirTreeWorker(localPath, mode, AutoFlags, options, treeResult);
        localPath.resize(base);
        if (IsAbsoluteRemotePath(here))
            SetDirectory(here);
        else
            ChangeDirUp();
        // If the way back failed, the server is in an unknown folder and the next ones would be
        // created in the wrong place, so the whole tree ends.
        if (!success_ || aborted_)
            treeResult = TransferAborted;
    }
    FreeNameList(names);
}
