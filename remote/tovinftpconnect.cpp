// The FTP transport's connect and login: the host to dial (the server or a firewall), the
// greeting, the firewall login lines, the server login with its questions and retries, then the
// server's system and features, the start folder and the initial commands.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/enginequestions.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "remote/ftpsession.h"
#include "remote/tovinftp.h"

using namespace winsock;

namespace {

std::string UpperCopy(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The host text and port of a dial host "name", "name:port" or "[v6]:port".
void SplitDialHost(std::string& host, std::uint16_t& port, std::uint16_t fallback)
{
    port = fallback;
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos)
        return;
    if (host.find(':') != colon && host.front() != '[')
        return;
    const std::string rest = host.substr(colon + 1);
    host.resize(colon);
    if (!rest.empty() && rest.size() <= 5 && std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        port = static_cast<std::uint16_t>(std::stoi(rest));
}

// The server's IPv4 address (network order) as this host resolves it; 0 when it does not.
std::uint32_t ResolveServer(const WinSockEntries& ws, std::string host)
{
    std::uint16_t port = 0;
    SplitDialHost(host, port, 21);
    std::uint32_t address = ws.inet_addr(host.c_str());
    if (address != INADDR_NONE)
        return address;
    hostent* h = ws.gethostbyname(host.c_str());
    if (h == nullptr || h->h_length != 4 || h->h_addr_list == nullptr || h->h_addr_list[0] == nullptr)
        return 0;
    std::memcpy(&address, h->h_addr_list[0], 4);
    return address;
}

}  // namespace

// The one question of a login: asked when value is empty or was asked before; false when it may
// not be asked (unattended option, no handler) or the user cancelled.
namespace {
bool AskLoginValue(TProtoFtp& ftp, RequestKind kind, std::string& value, bool askedBefore, bool option)
{
    if (!value.empty() && !askedBefore)
        return true;
    if (option || !ftp.OnRequeststring)
        return false;
    std::string answer = value;
    RequestAutoFlags flags = AutoAsk;
    if (!ftp.OnRequeststring(&ftp, kind, answer, 255, flags))
        return false;
    value = answer;
    return true;
}
}  // namespace

void TTovinFtp::QuitAndClose()
{
    const WinSockEntries* ws = WinSock();
    if (ws == nullptr)
        return;
    if (ws->WSAIsBlocking())
        ws->WSACancelBlockingCall();
    bool quitSent = false;
    if (ControlSocket != INVALID_SOCKET && DrainInput(ControlSocket)) {
        winsock::fd_set set;
        FdZero(&set);
        FdSet(ControlSocket, &set);
        const winsock::timeval tv{5, 0};
        if (ws->select(0, nullptr, &set, nullptr, &tv) > 0)
            quitSent = SendControlText(ControlSocket, "QUIT\r\n") == 0;
    }
    if (ControlSocket != INVALID_SOCKET) {
        const linger l{1, static_cast<u_short>(quitSent ? 10 : 0)};
        ws->setsockopt(ControlSocket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
        ws->closesocket(ControlSocket);
    }
    ControlSocket = INVALID_SOCKET;
    connected_ = false;
}

void TTovinFtp::FtpRetryWait(std::int32_t milliseconds)
{
    FireStatusMessage("Retry: Wait " + std::to_string(milliseconds / 1000) + " sec", LogDialogue);
    WaitDispatching(milliseconds);
}

std::int16_t TTovinFtp::AskLoginRetry(const std::string& message)
{
    ChoiceQuestion q;
    q.text = message.substr(0, 258) + "\rRetry with same user name/password, or re-enter them?";
    q.caption = "ftp";
    q.buttons = "&Retry;Re-&enter;&Abort";
    q.beep = true;
    const int answer = TheEngineQuestions().AskChoice(q);
    return answer == 0 ? 1 : answer == 1 ? 2 : 3;
}

std::int16_t TTovinFtp::Connect(bool option)
{
    success_ = false;
    resumeUploadSupported_ = true;
    DirKnown = false;
    ServerIsWarFtpd = false;
    ReplyBuffer.clear();
    TimedOut = 0;
    if (busy_)
        return ConnectBusy;
    if (!WinsockBound || WinSock() == nullptr)
        return ConnectNoWinsock;
    if (connected_)
        return ConnectAlready;
    const WinSockEntries& ws = *WinSock();
    ConnectionLost = false;
    busy_ = true;
    aborted_ = false;
    CurrentType = 'X';
    CdupSupported = true;
    PassiveMode = PassiveMode || ForcePassive;

    int anonymousTries = UpperCopy(username) == "ANONYMOUS" ? ConnectRetries + 1 : 0;
    FireStatusText("----------", LogConnecting);
    FireStatusMessage("hostname=" + hostname, LogConnecting);
    FireStatusMessage("username=" + username, LogDialogue);
    FireStatusMessage("startdir=" + CurrentDir, LogDialogue);
    if (FirewallMode >= 0) {
        FireStatusMessage("Firewall=" + FirewallHost, LogDialogue);
        if (!FirewallUser.empty())
            FireStatusMessage("Firewall user name=" + FirewallUser, LogDialogue);
    }
    if (FirewallMode == 5 || FirewallMode > 9) {
        // The HTTP proxy with FTP support is a transport of its own.
        busy_ = false;
        return ConnectFailed;
    }
    if (!IsSafeCommandArgument(hostname) || !IsSafeCommandArgument(username) || !IsSafeCommandArgument(password) ||
        !IsSafeCommandArgument(FirewallUser) || !IsSafeCommandArgument(FirewallPass)) {
        busy_ = false;
        return ConnectFailed;
    }

    std::uint32_t cachedAddress = 0;
    bool askedBefore = false;
    auto end = [&](std::int16_t result) {
        QuitAndClose();
        busy_ = false;
        return result;
    };
    for (;;) {  // one pass: a reconnect starts here
        std::string dial = FirewallMode >= 0 && !FirewallHost.empty() ? FirewallHost : hostname;
        std::uint16_t port = 21;
        SplitDialHost(dial, port, FirewallMode == 9 ? 8080 : (FirewallMode == 6 || FirewallMode == 7) ? 1080 : 21);
        std::uint32_t address = ws.inet_addr(dial.c_str());
        if (address == INADDR_NONE) {
            hostent* h = aborted_ ? nullptr : ws.gethostbyname(dial.c_str());
            if (h != nullptr && h->h_length == 4 && h->h_addr_list != nullptr && h->h_addr_list[0] != nullptr) {
                std::memcpy(&address, h->h_addr_list[0], 4);
                cachedAddress = address;
            } else if (cachedAddress != 0 && !aborted_) {
                address = cachedAddress;
            } else {
                busy_ = false;
                return ConnectHostNotFound;
            }
        }
        if (address == 0 || aborted_) {
            busy_ = false;
            return ConnectAddressNotFound;
        }
        ControlSocket = ws.socket(AF_INET, SOCK_STREAM, 0);
        if (ControlSocket == INVALID_SOCKET || aborted_) {
            busy_ = false;
            return ConnectSocketFailed;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = ws.htons(port);
        a.sin_addr.s_addr = address;
        const bool linked = !aborted_ && ws.connect(ControlSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (!linked) {
            ws.closesocket(ControlSocket);
            ControlSocket = INVALID_SOCKET;
            busy_ = false;
            return aborted_ ? ConnectAborted : ConnectCallFailed;
        }
        ControlPeer = address;
        const linger l{1, 10};
        if (ws.setsockopt(ControlSocket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l) != 0)
            MessageBeep(0);

        if (FirewallMode == 6 || FirewallMode == 7) {
            ProxyAddress = address;
            ProxyPort = ws.htons(port);
            const std::string text = "SOCKS" + std::to_string(FirewallMode - 2) + " connect...";
            FireStatusMessage(text, LogDialogue);
            const std::int16_t r = SocksConnect(false, option, hostname, ControlSocket);
            if (r != 0) {
                FireStatusMessage(text + "FAILED", LogDialogue);
                ws.closesocket(ControlSocket);
                ControlSocket = INVALID_SOCKET;
                busy_ = false;
                return r;
            }
            FireStatusMessage(text + "OK", LogDialogue);
            // The data connections go through the proxy to the server's address.
            ControlPeer = ResolveServer(ws, hostname);
        }
        if (FirewallMode == 9) {
            const std::string target = hostname.find(':') == std::string::npos ? hostname + ":21" : hostname;
            PassiveMode = true;
            ForcePassive = true;
            if (SendControlText(ControlSocket, HttpConnectRequest(target)) != 0 || aborted_)
                return end(aborted_ ? ConnectAborted : ConnectFailed);
            const std::int16_t status = ReadProxyReply(ControlSocket);
            if (status == 407) {
                const bool ask = !option && OnRequeststring;
                if (!ask || !AskLoginValue(*this, RequestKind::FirewallUserName, FirewallUser, true, option) ||
                    !AskLoginValue(*this, RequestKind::FirewallPassword, FirewallPass, true, option))
                    return end(ConnectFailed);
                askedBefore = true;
                ws.closesocket(ControlSocket);
                ControlSocket = INVALID_SOCKET;
                continue;
            }
            if (status < 200 || status > 299)
                return end(ConnectCallFailed);
            ProxyAddress = address;
            ProxyPort = ws.htons(port);
            ControlPeer = ResolveServer(ws, hostname);
        }

        // Greeting.
        const std::int16_t greeting = ReadServerReply(ControlSocket);
        if (greeting == ReplyNone || aborted_)
            return end(aborted_ ? ConnectAborted : ConnectTimeout);
        if (ServerIsWarFtpd)
            resumeUploadSupported_ = false;

        // Firewall login.
        if (FirewallMode >= 0 && FirewallMode <= 4 && FirewallMode != 3 && !FirewallUser.empty()) {
            bool fwAsked = false;
            for (;;) {
                if (!AskLoginValue(*this, RequestKind::FirewallUserName, FirewallUser, fwAsked, option) ||
                    !IsSafeCommandArgument(FirewallUser))
                    return end(ConnectFailed);
                std::string user = "USER " + FirewallUser;
                if (FirewallMode == 4 && !FirewallHost.empty())
                    user += "@" + hostname;
                std::int16_t cls = SendCommandLine((user + "\r\n").c_str());
                if (aborted_)
                    return end(ConnectAborted);
                bool afterPass = false;
                if (cls == 3) {
                    if (!AskLoginValue(*this, RequestKind::FirewallPassword, FirewallPass, fwAsked, option) ||
                        !IsSafeCommandArgument(FirewallPass))
                        return end(ConnectFailed);
                    cls = SendCommandLine(("PASS " + FirewallPass + "\r\n").c_str());
                    afterPass = true;
                    if (aborted_)
                        return end(ConnectAborted);
                }
                if (cls == 2)
                    break;
                if (cls == ReplyNone || (option && !afterPass) || option)
                    return end(ConnectFailed);
                ChoiceQuestion q;
                q.text = !LastReply.empty() ? LastReply
                                            : (afterPass ? "Password not accepted!" : "User name not accepted!");
                q.caption = "Firewall";
                q.buttons = "&OK;&Cancel";
                if (TheEngineQuestions().AskChoice(q) != 0)
                    return end(ConnectFailed);
                fwAsked = true;
            }
        }
        if (FirewallMode == 1 || FirewallMode == 2) {
            const std::int16_t cls = SendCommandWith(FirewallMode == 1 ? "SITE" : "OPEN", hostname);
            if (aborted_ || cls == 5)
                return end(aborted_ ? ConnectAborted : ConnectFailed);
        }

        // Server login.
        bool reconnect = false;
        bool loggedIn = false;
        askedBefore = false;  // the server's login asks only for what is missing, the first time
        while (!loggedIn && !reconnect) {
            if (!AskLoginValue(*this, RequestKind::UserName, username, askedBefore, option) ||
                !IsSafeCommandArgument(username))
                return end(ConnectFailed);
            std::string user = "USER " + username;
            if (FirewallMode == 0)
                user += "@" + hostname;
            else if (FirewallMode == 3)
                user += (FirewallUser.empty() ? "" : "@" + FirewallUser) + "@" + hostname;
            else if (FirewallMode == 8)
                user += "@" + hostname + " " + FirewallUser;
            LastReply.clear();
            std::int16_t cls = SendCommandLine((user.substr(0, 259) + "\r\n").c_str());
            if (aborted_)
                return end(ConnectAborted);
            bool afterPass = false;
            if (cls == 3) {
                if (!AskLoginValue(*this, RequestKind::Password, password, askedBefore, option) ||
                    !IsSafeCommandArgument(password))
                    return end(ConnectFailed);
                std::string answer = password;
                std::size_t otp = LastReply.find("otp-md");
                if (otp == std::string::npos)
                    otp = LastReply.find("otp-sha");
                if (otp != std::string::npos) {
                    ComputeOtpResponse(LastReply.substr(otp), answer);
                    FireStatusMessage("Sending " + LastReply.substr(otp, 8) + " password...", LogDialogue);
                }
                std::string pass = "PASS " + answer;
                if (FirewallMode == 3 && !FirewallPass.empty())
                    pass += "@" + FirewallPass;
                cls = SendCommandLine((pass + "\r\n").c_str());
                afterPass = true;
                if (aborted_)
                    return end(ConnectAborted);
                if (cls == 3) {
                    std::string account = FirewallMode == 8 ? FirewallPass : std::string();
                    const RequestKind kind = FirewallMode == 8 ? RequestKind::FirewallPassword : RequestKind::Account;
                    if (!AskLoginValue(*this, kind, account, account.empty(), option) || !IsSafeCommandArgument(account))
                        return end(ConnectFailed);
                    cls = SendCommandLine(("ACCT " + account + "\r\n").c_str());
                    if (aborted_)
                        return end(ConnectAborted);
                    if (cls == ReplyNone)
                        return end(ConnectFailed);
                    if (cls != 2) {
                        ChoiceQuestion q;
                        q.text = !LastReply.empty() ? LastReply : "Account not accepted!";
                        q.caption = "ftp";
                        q.buttons = "&OK;&Cancel";
                        if (option || TheEngineQuestions().AskChoice(q) != 0)
                            return end(ConnectFailed);
                        askedBefore = true;
                        continue;
                    }
                }
            }
            if (cls == 2) {
                loggedIn = true;
                break;
            }
            // Rejected.
            if (anonymousTries > 0) {
                QuitAndClose();
                --anonymousTries;
                if (anonymousTries > 0)
                    FtpRetryWait(WaitDelay * 1000);
                if (aborted_ || anonymousTries == 0) {
                    busy_ = false;
                    return aborted_ ? ConnectAborted : ConnectFailed;
                }
                reconnect = true;
                break;
            }
            std::string message = !LastReply.empty() ? LastReply
                                                     : (afterPass ? "Password not accepted!" : "User name not accepted!");
            std::int16_t answer = 1;
            if (cls == ReplyNone && afterPass)
                answer = 3;
            else if (!option)
                answer = AskLoginRetry(cls == ReplyNone ? std::string("OFFLINE") : message);
            if (answer == 3)
                return end(ConnectFailed);
            if (answer == 1) {
                QuitAndClose();
                anonymousTries = ConnectRetries + 1;
                reconnect = true;
                break;
            }
            askedBefore = true;  // re-enter on the open connection
        }
        if (!loggedIn)
            continue;

        connected_ = true;
        HostType = DetectHostTypeBySyst();
        if (GetPrivateProfileInt("General", "TcpKeepAlive", 0, ConnectionSettingsFile().c_str()) != 0) {
            const int on = 1;
            ws.setsockopt(ControlSocket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
        }
        ParsingFeatures = true;
        SendCommandLine("FEAT\r\n");
        ParsingFeatures = false;
        busy_ = false;
        if (!CurrentDir.empty())
            SetDirectory(CurrentDir);
        FireStatusText("Connect ok!", LogConnecting);
        std::string commands = InitCommands;
        std::size_t start = 0;
        while (!InitCommands.empty() && !aborted_) {
            const std::size_t semi = commands.find(';', start);
            SendCommand(commands.substr(start, semi == std::string::npos ? std::string::npos : semi - start).c_str());
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        success_ = true;
        return ConnectOk;
    }
}
