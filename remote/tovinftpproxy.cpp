// The FTP transport's proxies: the SOCKS4 and SOCKS5 requests (connect and bind, SOCKS5 with a
// user name and password) and the HTTP CONNECT tunnel with its response head.
#include <cctype>
#include <cstring>

#include "foundation/generalmisc.h"
#include "platform/win16/ticks.h"
#include "remote/tovinftp.h"

using namespace winsock;

// One function serves both protocols: 1 to 8 are SOCKS5 reply codes, 91 to 93 are SOCKS4 ones. The
// empty first text keeps code and index equal. Code 5 gives "Connection refused (5)", while 0
// gives "Unknown error (0)".
std::string SocksErrorText(int code)
{
    static const char* const kTexts[] = {"",
                                         "General server failure",
                                         "Connection not allowed",
                                         "Network unreachable",
                                         "Host unreachable",
                                         "Connection refused",
                                         "TTL expired",
                                         "Command not supported",
                                         "Address type not supported"};
    const char* text = "Unknown error";
    if (code >= 1 && code <= 8)
        text = kTexts[code];
    else if (code == 91)
        text = "Request rejected or failed";
    else if (code == 92)
        text = "No Identd server running on client";
    else if (code == 93)
        text = "Identd reports different UserID";
    return std::string(text) + " (" + std::to_string(code) + ")";
}

std::string TTovinFtp::HttpConnectRequest(const std::string& target) const
{
    std::string request = "CONNECT " + target + " HTTP/1.1\r\n";
    // One filled field is enough for the header: user "ab" without a password is encoded as "ab:".
    if (!FirewallUser.empty() || !FirewallPass.empty())
        request += "Proxy-Authorization: Basic " + Base64Encode(FirewallUser + ":" + FirewallPass) + "\r\n";
    return request + "\r\n";
}

// Returns the status of the last "HTTP/" line, ReplyAborted after a cancel, or 0 when there is no
// usable socket, when the input ends before a status came, or when a line outgrows the limit.
std::int16_t TTovinFtp::ReadProxyReply(SOCKET s)
{
    aborted_ = false;
    LastReply.clear();
    const WinSockEntries* ws = WinSock();
    if (ws == nullptr || s == INVALID_SOCKET)
        return 0;
    std::int16_t status = 0;
    std::string work;
    // The whole head has the reply time-out, however its bytes trickle in.
    const DataDeadline watch = DataDeadline::Whole(ReplyDeadline(), GetTickCount());
    for (;;) {
        const std::size_t end = work.find('\n');
        if (end != std::string::npos) {
            std::string line = work.substr(0, end);
            work.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                return status;  // the end of the head: the tunnel's bytes follow
            FireStatusMessage(line, LogDialogue);
            if (line.compare(0, 5, "HTTP/") == 0) {
                // In "HTTP/1.1 200 OK" the blank is at 8 and the code is "200". A code that is not
                // three digits counts as 403, so a malformed status line does not pass for
                // success; LastReply still gets the text as read.
                const std::size_t blank = line.find(' ');
                const std::string code = blank == std::string::npos ? std::string() : line.substr(blank + 1, 3);
                const bool numeric = code.size() == 3 && std::isdigit(static_cast<unsigned char>(code[0])) &&
                                     std::isdigit(static_cast<unsigned char>(code[1])) &&
                                     std::isdigit(static_cast<unsigned char>(code[2]));
                status = numeric ? static_cast<std::int16_t>(std::stoi(code)) : 403;
                LastReply = code;
            }
            continue;
        }
        // One byte at a time: nothing past the head may be taken from the tunnel.
        char c = 0;
        const std::int16_t got = ReceiveBytes(s, &c, 1, watch);
        if (got == ReplyAborted && aborted_)
            return ReplyAborted;
        if (got != 1)
            return status == 0 ? 0 : status;
        work += c;
        // Finished lines have been erased from work, so this bounds one line that does not end,
        // not the head as a whole.
        if (work.size() > 8192)
            return 0;
    }
}

// Returns 0 when the proxy granted the request, 1 on a failure, and 2 when the SOCKS4 branch finds
// no address for the host or sees an abort before sending. With option set, a missing SOCKS5
// password is a failure instead of a question. Winsock must be loaded before the call.
std::int16_t TTovinFtp::SocksConnect(bool bind, bool option, const std::string& target, SOCKET s)
{
    const WinSockEntries& ws = *WinSock();
    std::string host = target;
    // The port is kept in network order, so its two bytes can be appended as they lie in memory:
    // 21 goes out as 0, 21. Text after the colon that is no port number leaves 21 in force, but is
    // still cut from the host.
    std::uint16_t port = ws.htons(21);
    if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        host.resize(colon);
        if (!digits.empty() && digits.size() <= 5 &&
            digits.find_first_not_of("0123456789") == std::string::npos)
            port = ws.htons(static_cast<u_short>(std::stoi(digits)));
    }
    const char command = bind ? 2 : 1;
    if (FirewallMode == 6) {
        // This SOCKS4 request carries a 4-byte address and no name, so the host is resolved here.
        // inet_addr and gethostbyname both give network order, which is why the bytes are copied
        // unconverted.
        std::uint32_t address = ws.inet_addr(host.c_str());
        if (address == INADDR_NONE) {
            hostent* h = aborted_ ? nullptr : ws.gethostbyname(host.c_str());
            if (h == nullptr || h->h_length != 4 || h->h_addr_list == nullptr || h->h_addr_list[0] == nullptr)
                return 2;
            std::memcpy(&address, h->h_addr_list[0], 4);
        }
        if (aborted_)
            return 2;
        // The request is version, command, port, address and the user name closed by a zero byte:
        // 9 bytes plus the name.
        std::string request = {4, command};
        request.append(reinterpret_cast<const char*>(&port), 2);
        request.append(reinterpret_cast<const char*>(&address), 4);
        request += FirewallUser;
        request += '\0';
        if (SendBytes(s, request.data(), static_cast<int>(request.size())) != 0)
            return 1;
        unsigned char reply[8] = {};
        if (ReceiveBytes(s, reinterpret_cast<char*>(reply), 8) == 8 && reply[0] == 0 && reply[1] == 90) {
            // For a bind, the reply's bytes 2 to 7 say where the proxy listens; BindPort and
            // BindAddress keep them in network order.
            if (bind) {
                std::memcpy(&BindPort, reply + 2, 2);
                std::memcpy(&BindAddress, reply + 4, 4);
                if (BindAddress == 0)
                    BindAddress = ProxyAddress;  // 0.0.0.0: the proxy's own address
            }
            return 0;
        }
        FireStatusMessage("Socks4 error: " + SocksErrorText(reply[1]), LogDialogue);
        return 1;
    }
    // SOCKS5: a dotted target goes as an address, a name is left to the proxy.
    std::string request = {5, command, 0};
    const std::uint32_t dotted = ws.inet_addr(host.c_str());
    if (dotted != INADDR_NONE) {
        request += '\x01';
        request.append(reinterpret_cast<const char*>(&dotted), 4);
    } else {
        // The name's length travels in a single byte, so a longer name cannot be expressed.
        if (host.size() > 255)
            return 1;
        request += '\x03';
        request += static_cast<char>(host.size());
        request += host;
    }
    // The request is complete here but is sent after the method choice and login. A connect to
    // "srv:2121" gives 5, 1, 0, 3, 3, 's', 'r', 'v', 8, 73.
    request.append(reinterpret_cast<const char*>(&port), 2);
    // This has to come before the greeting is sent; afterwards it could take the proxy's answer.
    DrainInput(s);
    // Version 5 with two methods on offer: 0 for no login, 2 for user name and password. The proxy
    // answers with its choice, or 255 when it accepts neither.
    const char methods[4] = {5, 2, 0, 2};
    unsigned char chosen[2] = {};
    if (SendBytes(s, methods, 4) != 0 || ReceiveBytes(s, reinterpret_cast<char*>(chosen), 2) != 2 || chosen[1] == 255) {
        FireStatusText("Socks5 error: Authentication method not supported!", LogDialogue);
        return 1;
    }
    if (chosen[1] == 2) {
        // The answer is stored in FirewallPass, so a later call on this object does not ask again.
        if (FirewallPass.empty()) {
            if (option || !OnRequeststring)
                return 1;
            std::string answer = FirewallPass;
            RequestAutoFlags flags = AutoAsk;
            if (!OnRequeststring(this, RequestKind::FirewallPassword, answer, 255, flags))
                return 1;
            FirewallPass = answer;
        }
        if (FirewallUser.size() > 255 || FirewallPass.size() > 255)
            return 1;
        // User "ab" with password "xyz" is sent as 1, 2, 'a', 'b', 3, 'x', 'y', 'z'. The one-byte
        // lengths are the reason for the limit of 255 above.
        std::string login = {1, static_cast<char>(FirewallUser.size())};
        login += FirewallUser;
        login += static_cast<char>(FirewallPass.size());
        login += FirewallPass;
        DrainInput(s);
        unsigned char status[2] = {};
        if (SendBytes(s, login.data(), static_cast<int>(login.size())) != 0 ||
            ReceiveBytes(s, reinterpret_cast<char*>(status), 2) != 2 || status[1] != 0) {
            FireStatusText("Socks5 error: Authentication failed!", LogDialogue);
            return 1;
        }
    }
    if (SendBytes(s, request.data(), static_cast<int>(request.size())) != 0)
        return 1;
    // The reply is read by its address type: 4 bytes of head, then the address, then the port.
    unsigned char head[4] = {};
    if (ReceiveBytes(s, reinterpret_cast<char*>(head), 4) != 4 || head[0] != 5 || head[1] != 0) {
        FireStatusMessage("Socks5 error: " + SocksErrorText(head[1]), LogDialogue);
        return 1;
    }
    // The longest case is a name of 255 bytes plus the 2 of the port, 257 in all. The fixed types
    // need 4 + 2 and 16 + 2 bytes.
    unsigned char rest[258] = {};
    int restLength = 0;
    if (head[3] == 1) {
        restLength = 6;
    } else if (head[3] == 4) {
        restLength = 18;
    } else if (head[3] == 3) {
        unsigned char length = 0;
        if (ReceiveBytes(s, reinterpret_cast<char*>(&length), 1) != 1)
            return 1;
        restLength = length + 2;
    } else {
        FireStatusMessage("Socks5 error: " + SocksErrorText(8), LogDialogue);
        return 1;
    }
    // The address is read even for a connect, which does not use it: bytes left behind would be
    // taken for the start of the FTP server's data.
    if (ReceiveBytes(s, reinterpret_cast<char*>(rest), restLength) != restLength || aborted_)
        return 1;
    if (bind) {
        // BindAddress holds 4 bytes, so a bind needs an IPv4 reply, whereas a connect accepts the
        // other address types too.
        if (head[3] != 1) {
            FireStatusMessage("Socks5 error: " + SocksErrorText(8), LogDialogue);
            return 1;
        }
        std::memcpy(&BindAddress, rest, 4);
        std::memcpy(&BindPort, rest + 4, 2);
        if (BindAddress == 0)
            BindAddress = ProxyAddress;  // 0.0.0.0: the proxy's own address
    }
    return 0;
}
