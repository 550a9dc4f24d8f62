// The FTP transport's connect and login: the host to dial (the server or a firewall), the
// greeting, the firewall login lines, the server login with its questions and retries, then the
// server's system and features, the start folder and the initial commands.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "foundation/enginequestions.h"
#include "foundation/general.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "remote/ftpsession.h"
#include "remote/tovinftp.h"

using namespace winsock;

namespace {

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

// The steps of a connect, in the order the login goes through them: BeginConnect checks and
// resets, DialControl reaches the server or the firewall (through a SOCKS or HTTP proxy where one
// is set) and reads the greeting, FirewallLogin logs in at the firewall, ServerLogin at the server
// (with its questions, the one-time password, the account and the retries), FinishConnect reads
// the server's system and features and runs the start folder and the initial commands.
TTovinFtp::ConnectStep TTovinFtp::StopConnect(std::int16_t result)
{
    busy_ = false;
    return {ConnectStep::End, result};
}

TTovinFtp::ConnectStep TTovinFtp::AbandonConnect(std::int16_t result)
{
    QuitAndClose();
    return StopConnect(result);
}

std::optional<std::int16_t> TTovinFtp::BeginConnect()
{
    success_ = false;
    resumeUploadSupported_ = true;
    DirKnown = false;
    ServerIsWarFtpd = false;
    ReplyBuffer.clear();
    TimedOut = 0;
    replyTimedOut_ = false;
    if (busy_)
        return ConnectBusy;
    if (!WinsockBound || WinSock() == nullptr)
        return ConnectNoWinsock;
    if (connected_)
        return ConnectAlready;
    ConnectionLost = false;
    busy_ = true;
    aborted_ = false;
    CurrentType = 'X';
    CdupSupported = true;
    PassiveMode = PassiveMode || ForcePassive;
    return std::nullopt;
}

void TTovinFtp::LogConnectTarget()
{
    FireStatusText("----------", LogConnecting);
    FireStatusMessage(ConnectTimeLine(), LogConnecting);
    FireStatusMessage("hostname=" + hostname, LogConnecting);
    FireStatusMessage("username=" + username, LogDialogue);
    FireStatusMessage("startdir=" + CurrentDir, LogDialogue);
    if (FirewallMode >= 0) {
        FireStatusMessage("Firewall=" + FirewallHost, LogDialogue);
        if (!FirewallUser.empty())
            FireStatusMessage("Firewall user name=" + FirewallUser, LogDialogue);
    }
}

TTovinFtp::ConnectStep TTovinFtp::ResolveDialHost(std::uint32_t& cachedAddress, std::uint32_t& address,
                                                  std::uint16_t& port)
{
    const WinSockEntries& ws = *WinSock();
    std::string dial = FirewallMode >= 0 && !FirewallHost.empty() ? FirewallHost : hostname;
    SplitDialHost(dial, port, FirewallMode == 9 ? 8080 : (FirewallMode == 6 || FirewallMode == 7) ? 1080 : 21);
    address = ws.inet_addr(dial.c_str());
    if (address == INADDR_NONE) {
        hostent* h = aborted_ ? nullptr : ws.gethostbyname(dial.c_str());
        if (h != nullptr && h->h_length == 4 && h->h_addr_list != nullptr && h->h_addr_list[0] != nullptr) {
            std::memcpy(&address, h->h_addr_list[0], 4);
            cachedAddress = address;
        } else if (cachedAddress != 0 && !aborted_) {
            address = cachedAddress;
        } else {
            return StopConnect(ConnectHostNotFound);
        }
    }
    if (address == 0 || aborted_)
        return StopConnect(ConnectAddressNotFound);
    return {};
}

TTovinFtp::ConnectStep TTovinFtp::OpenControlSocket(std::uint32_t address, std::uint16_t port)
{
    const WinSockEntries& ws = *WinSock();
    ControlSocket = ws.socket(AF_INET, SOCK_STREAM, 0);
    if (ControlSocket == INVALID_SOCKET || aborted_)
        return StopConnect(ConnectSocketFailed);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = ws.htons(port);
    a.sin_addr.s_addr = address;
    const bool linked = !aborted_ && ws.connect(ControlSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!linked) {
        ws.closesocket(ControlSocket);
        ControlSocket = INVALID_SOCKET;
        return StopConnect(aborted_ ? ConnectAborted : ConnectCallFailed);
    }
    ControlPeer = address;
    const linger l{1, 10};
    if (ws.setsockopt(ControlSocket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l) != 0)
        MessageBeep(0);
    return {};
}

TTovinFtp::ConnectStep TTovinFtp::SocksHandshake(bool option, std::uint32_t address, std::uint16_t port)
{
    const WinSockEntries& ws = *WinSock();
    ProxyAddress = address;
    ProxyPort = ws.htons(port);
    const std::string text = "SOCKS" + std::to_string(FirewallMode - 2) + " connect...";
    FireStatusMessage(text, LogDialogue);
    const std::int16_t r = SocksConnect(false, option, hostname, ControlSocket);
    if (r != 0) {
        FireStatusMessage(text + "FAILED", LogDialogue);
        ws.closesocket(ControlSocket);
        ControlSocket = INVALID_SOCKET;
        return StopConnect(ReplyTimedOut() ? ConnectTimeout : r);
    }
    FireStatusMessage(text + "OK", LogDialogue);
    // The data connections go through the proxy to the server's address.
    ControlPeer = ResolveServer(ws, hostname);
    return {};
}

// A 407 from the proxy asks for its login and dials again.
TTovinFtp::ConnectStep TTovinFtp::HttpProxyHandshake(bool option, std::uint32_t address, std::uint16_t port)
{
    const WinSockEntries& ws = *WinSock();
    const std::string target = hostname.find(':') == std::string::npos ? hostname + ":21" : hostname;
    PassiveMode = true;
    ForcePassive = true;
    if (SendControlText(ControlSocket, HttpConnectRequest(target)) != 0 || aborted_)
        return AbandonConnect(aborted_ ? ConnectAborted : ConnectFailed);
    const std::int16_t status = ReadProxyReply(ControlSocket);
    if (status == 407) {
        const bool ask = !option && OnRequeststring;
        if (!ask || !AskLoginValue(*this, RequestKind::FirewallUserName, FirewallUser, true, option) ||
            !AskLoginValue(*this, RequestKind::FirewallPassword, FirewallPass, true, option))
            return AbandonConnect(ConnectFailed);
        ws.closesocket(ControlSocket);
        ControlSocket = INVALID_SOCKET;
        return {ConnectStep::Redial};
    }
    if (status < 200 || status > 299)
        return AbandonConnect(status == 0 && ReplyTimedOut() ? ConnectTimeout : ConnectCallFailed);
    ProxyAddress = address;
    ProxyPort = ws.htons(port);
    ControlPeer = ResolveServer(ws, hostname);
    return {};
}

TTovinFtp::ConnectStep TTovinFtp::DialControl(bool option, std::uint32_t& cachedAddress)
{
    std::uint32_t address = 0;
    std::uint16_t port = 21;
    ConnectStep step = ResolveDialHost(cachedAddress, address, port);
    if (step.next == ConnectStep::Go)
        step = OpenControlSocket(address, port);
    if (step.next == ConnectStep::Go && (FirewallMode == 6 || FirewallMode == 7))
        step = SocksHandshake(option, address, port);
    if (step.next == ConnectStep::Go && FirewallMode == 9)
        step = HttpProxyHandshake(option, address, port);
    if (step.next != ConnectStep::Go)
        return step;
    const std::int16_t greeting = ReadServerReply(ControlSocket);
    if (greeting == ReplyNone || aborted_)
        return AbandonConnect(aborted_ ? ConnectAborted : ConnectTimeout);
    if (ServerIsWarFtpd)
        resumeUploadSupported_ = false;
    return {};
}

// The firewall's own USER and PASS (modes 0 to 4 but 3, with a firewall user name), asked again
// while the user agrees; then SITE or OPEN with the server's name for modes 1 and 2.
TTovinFtp::ConnectStep TTovinFtp::FirewallLogin(bool option)
{
    if (FirewallMode >= 0 && FirewallMode <= 4 && FirewallMode != 3 && !FirewallUser.empty()) {
        bool fwAsked = false;
        for (;;) {
            if (!AskLoginValue(*this, RequestKind::FirewallUserName, FirewallUser, fwAsked, option) ||
                !IsSafeCommandArgument(FirewallUser))
                return AbandonConnect(ConnectFailed);
            std::string user = "USER " + FirewallUser;
            if (FirewallMode == 4 && !FirewallHost.empty())
                user += "@" + hostname;
            std::int16_t cls = SendCommandLine((user + "\r\n").c_str());
            if (aborted_)
                return AbandonConnect(ConnectAborted);
            bool afterPass = false;
            if (cls == 3) {
                if (!AskLoginValue(*this, RequestKind::FirewallPassword, FirewallPass, fwAsked, option) ||
                    !IsSafeCommandArgument(FirewallPass))
                    return AbandonConnect(ConnectFailed);
                cls = SendCommandLine(("PASS " + FirewallPass + "\r\n").c_str());
                afterPass = true;
                if (aborted_)
                    return AbandonConnect(ConnectAborted);
            }
            if (cls == 2)
                break;
            if (cls == ReplyNone || (option && !afterPass) || option)
                return AbandonConnect(ConnectFailed);
            ChoiceQuestion q;
            q.text = !LastReply.empty() ? LastReply
                                        : (afterPass ? "Password not accepted!" : "User name not accepted!");
            q.caption = "Firewall";
            q.buttons = "&OK;&Cancel";
            if (TheEngineQuestions().AskChoice(q) != 0)
                return AbandonConnect(ConnectFailed);
            fwAsked = true;
        }
    }
    if (FirewallMode == 1 || FirewallMode == 2) {
        const std::int16_t cls = SendCommandWith(FirewallMode == 1 ? "SITE" : "OPEN", hostname);
        if (aborted_ || cls == 5)
            return AbandonConnect(aborted_ ? ConnectAborted : ConnectFailed);
    }
    return {};
}

// The USER line of the server login, with the server's name and the firewall user where the
// firewall mode wants them in it.
std::string TTovinFtp::ServerUserLine() const
{
    std::string user = "USER " + username;
    if (FirewallMode == 0)
        user += "@" + hostname;
    else if (FirewallMode == 3)
        user += (FirewallUser.empty() ? "" : "@" + FirewallUser) + "@" + hostname;
    else if (FirewallMode == 8)
        user += "@" + hostname + " " + FirewallUser;
    return user.substr(0, 259) + "\r\n";
}

// The PASS line: the password, or the one-time password's answer when the server's reply to USER
// holds an otp challenge; with the firewall password after it in mode 3.
std::string TTovinFtp::ServerPassLine()
{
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
    return pass + "\r\n";
}

// ACCT after a PASS that wants an account (in mode 8 the firewall password). Again when the
// account was refused and the user chose to go on.
TTovinFtp::ConnectStep TTovinFtp::SendServerAccount(bool option, std::int16_t& cls)
{
    std::string account = FirewallMode == 8 ? FirewallPass : std::string();
    const RequestKind kind = FirewallMode == 8 ? RequestKind::FirewallPassword : RequestKind::Account;
    if (!AskLoginValue(*this, kind, account, account.empty(), option) || !IsSafeCommandArgument(account))
        return AbandonConnect(ConnectFailed);
    cls = SendCommandLine(("ACCT " + account + "\r\n").c_str());
    if (aborted_)
        return AbandonConnect(ConnectAborted);
    if (cls == ReplyNone)
        return AbandonConnect(ConnectFailed);
    if (cls == 2)
        return {};
    ChoiceQuestion q;
    q.text = !LastReply.empty() ? LastReply : "Account not accepted!";
    q.caption = "ftp";
    q.buttons = "&OK;&Cancel";
    if (option || TheEngineQuestions().AskChoice(q) != 0)
        return AbandonConnect(ConnectFailed);
    return {ConnectStep::Again};
}

// One USER / PASS / ACCT round of the server login; cls is the class of its last reply.
TTovinFtp::ConnectStep TTovinFtp::ServerLoginRound(bool option, bool askedBefore, std::int16_t& cls,
                                                   bool& afterPass)
{
    if (!AskLoginValue(*this, RequestKind::UserName, username, askedBefore, option) ||
        !IsSafeCommandArgument(username))
        return AbandonConnect(ConnectFailed);
    const std::string user = ServerUserLine();
    LastReply.clear();
    cls = SendCommandLine(user.c_str());
    if (aborted_)
        return AbandonConnect(ConnectAborted);
    if (cls != 3)
        return {};
    if (!AskLoginValue(*this, RequestKind::Password, password, askedBefore, option) ||
        !IsSafeCommandArgument(password))
        return AbandonConnect(ConnectFailed);
    cls = SendCommandLine(ServerPassLine().c_str());
    afterPass = true;
    if (aborted_)
        return AbandonConnect(ConnectAborted);
    if (cls == 3)
        return SendServerAccount(option, cls);
    return {};
}

// A refused login: an anonymous one dials again while its tries last; otherwise the user chooses
// to dial again with the same login (Redial), to re-enter it on the open connection (Again) or to
// give up.
TTovinFtp::ConnectStep TTovinFtp::ServerLoginRefused(bool option, std::int16_t cls, bool afterPass,
                                                     int& anonymousTries)
{
    if (anonymousTries > 0) {
        QuitAndClose();
        --anonymousTries;
        if (anonymousTries > 0)
            FtpRetryWait(WaitDelay * 1000);
        if (aborted_ || anonymousTries == 0)
            return StopConnect(aborted_ ? ConnectAborted : ConnectFailed);
        return {ConnectStep::Redial};
    }
    const std::string message = !LastReply.empty()
                                    ? LastReply
                                    : (afterPass ? "Password not accepted!" : "User name not accepted!");
    std::int16_t answer = 1;
    if (cls == ReplyNone && afterPass)
        answer = 3;
    else if (!option)
        answer = AskLoginRetry(cls == ReplyNone ? std::string("OFFLINE") : message);
    if (answer == 3)
        return AbandonConnect(ConnectFailed);
    if (answer == 1) {
        QuitAndClose();
        anonymousTries = ConnectRetries + 1;
        return {ConnectStep::Redial};
    }
    return {ConnectStep::Again};
}

// The server login asks only for what is missing, the first time; after a refusal or a refused
// account it asks again.
TTovinFtp::ConnectStep TTovinFtp::ServerLogin(bool option, int& anonymousTries)
{
    bool askedBefore = false;
    for (;;) {
        std::int16_t cls = ReplyNone;
        bool afterPass = false;
        ConnectStep step = ServerLoginRound(option, askedBefore, cls, afterPass);
        if (step.next == ConnectStep::Go && cls == 2)
            return {};
        if (step.next == ConnectStep::Go)
            step = ServerLoginRefused(option, cls, afterPass, anonymousTries);
        if (step.next != ConnectStep::Again)
            return step;
        askedBefore = true;
    }
}

std::int16_t TTovinFtp::FinishConnect()
{
    const WinSockEntries& ws = *WinSock();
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
    if (!InitCommands.empty())
        for (const std::string& command : TokenList(InitCommands, ';')) {
            if (aborted_)
                break;
            SendCommand(command.c_str());
        }
    success_ = true;
    return ConnectOk;
}

std::int16_t TTovinFtp::Connect(bool option)
{
    if (const std::optional<std::int16_t> refused = BeginConnect())
        return *refused;
    int anonymousTries = kvwin::UpperText(username) == "ANONYMOUS" ? ConnectRetries + 1 : 0;
    LogConnectTarget();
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
    for (;;) {  // one pass: a reconnect starts here
        ConnectStep step = DialControl(option, cachedAddress);
        if (step.next == ConnectStep::Go)
            step = FirewallLogin(option);
        if (step.next == ConnectStep::Go)
            step = ServerLogin(option, anonymousTries);
        if (step.next == ConnectStep::End)
            return step.result;
        if (step.next == ConnectStep::Go)
            return FinishConnect();
    }
}
