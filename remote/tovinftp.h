// The FTP transport: a control connection over the sockets library, the login (directly or
// through a firewall's login lines), passive and active data connections, downloads through the
// download target, uploads, and the remote folder operations.
//
// The unit is split by topic: tovinftp.cpp (control connection and replies), tovinftpconnect.cpp
// (connect and login), tovinftpdata.cpp (data connections and transfers), tovinftpops.cpp
// (folders, names, commands), tovinftplist.cpp (listings and removing trees).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/fileio.h"
#include "remote/datadeadline.h"
#include "remote/ftpproto.h"

// A folder listing larger than this is stopped and dropped, as the HTTP proxy's listing is: no
// real folder lists so much, and a server that never ends one would fill the temporary folder.
// 64 MB; tests make it small.
extern std::uint64_t FtpListingLimit;

// A reply's class: 1 to 5 its first digit, 0 no reply (closed, lost, timed out), 6 aborted.
constexpr std::int16_t ReplyNone = 0;
constexpr std::int16_t ReplyAborted = 6;

// The local port range active-mode data connections bind in; kept only when 1024 <= from < to,
// otherwise cleared (the system chooses the port).
void SetFtpPortRange(std::uint16_t from, std::uint16_t to);
// The range in use (0, 0: none).
[[nodiscard]] std::uint16_t FtpPortRangeFrom();
[[nodiscard]] std::uint16_t FtpPortRangeTo();
// The next port of the range (cycling); 0 without a range.
[[nodiscard]] std::uint16_t NextDataPort();
// The stored range ([General] PortFrom/PortTo of the connection settings) applied at start.
void LoadFtpPortRange();

// The size a transfer reply announces ("... (1234 bytes)"); 0 when it names none.
[[nodiscard]] std::uint64_t ExpectedSizeFromReply(const std::string& reply);
// The address and port (host order) of a PASV reply; false when it holds none.
bool ParsePasvReply(const std::string& reply, std::uint32_t& address, std::uint16_t& port);
// The one-time password (RFC 2289) answering challenge ("... otp-md5 499 ke1234 ...") for the pass
// phrase in password: 16 upper-case hexadecimal digits. password stays as it was when the
// challenge has no seed or its sequence number is not a number.
void ComputeOtpResponse(const std::string& challenge, std::string& password);
// The text of a SOCKS reply code: "Connection refused (5)".
[[nodiscard]] std::string SocksErrorText(int code);
// False when text holds CR, LF or NUL: such a name would end the command line early and let the
// rest be taken as a command of its own.
[[nodiscard]] bool IsSafeCommandArgument(const std::string& text);

class TTovinFtp : public TProtoFtp {
public:
    explicit TTovinFtp(TComponent* owner);
    ~TTovinFtp() override;

    // ---- control connection ----
    // Sends line (ending in CR LF) after dropping late input, then reads the reply; a null line
    // only reads the next reply. The reply's class.
    std::int16_t SendCommandLine(const char* line);
    std::int16_t ReadServerReply(winsock::SOCKET s);
    static DWORD ReplyDeadline();
    // 0 sent, -1 failed; the logged form hides passwords.
    std::int16_t SendControlText(winsock::SOCKET s, const std::string& text);
    std::int16_t SendBytes(winsock::SOCKET s, const char* buffer, int count);
    // Bytes received (count), 0 on failure or when the connection's reply time-out passed first
    // (logged; ReplyTimedOut() tells), 6 aborted.
    std::int16_t ReceiveBytes(winsock::SOCKET s, char* buffer, int count);
    // The same within watch: a reply read in pieces (a proxy's response head, a byte at a time)
    // has one deadline for the whole.
    std::int16_t ReceiveBytes(winsock::SOCKET s, char* buffer, int count, const DataDeadline& watch);
    // The last ReceiveBytes ended because its deadline passed.
    [[nodiscard]] bool ReplyTimedOut() const { return replyTimedOut_; }
    // A receive on s failed with error: a control connection whose link is gone is closed and
    // shown offline.
    void LinkGoneOnReceive(winsock::SOCKET s, int error);
    // Drops pending input; false when the connection turned out dead.
    bool DrainInput(winsock::SOCKET s);
    bool WaitControlReadable(std::int32_t milliseconds);
    void CloseControlConnection();
    std::int16_t DetectHostTypeBySyst();
    void ParseFeatureLine(const std::string& line);
    void SendKeepAlive() override;
    int ShowFtpMessage(HWND owner, const std::string& text, bool withCancel);
    [[nodiscard]] const std::string& LastReplyText() const { return LastReply; }
    [[nodiscard]] std::int16_t HostTypeValue() const { return HostType; }
    [[nodiscard]] bool ListsLaT() const { return ServerListsLaT; }
    [[nodiscard]] char CurrentTypeValue() const { return CurrentType; }
    [[nodiscard]] bool PassiveNow() const { return PassiveMode; }
    [[nodiscard]] std::uint32_t BindAddressValue() const { return BindAddress; }
    [[nodiscard]] std::uint16_t BindPortValue() const { return BindPort; }
    // Tests: the proxy a SOCKS request runs through (network order).
    void SetProxyForTests(std::uint32_t address, std::uint16_t port)
    {
        ProxyAddress = address;
        ProxyPort = port;
    }

    // ---- overrides: control ----
    void SetShowHiddenFiles(bool value) override;
    void SetKeepAliveString(const std::string& value) override;
    std::string GetKeepAliveString() override;
    std::int16_t Disconnect() override;
    void Abort() override;
    bool CheckConnected() override;
    bool SetTransferMode(char mode) override;
    void SetTextExtensions(const char* masks) override;

    // ---- connect and login ----
    std::int16_t Connect(bool option) override;
    void QuitAndClose();
    // The SOCKS4 or SOCKS5 request of FirewallMode on s, already connected to the proxy: connect
    // to target ("host" or "host:port", port 21 by default), or with bind ask the proxy to listen
    // (BindAddress/BindPort). 0 ok, 1 refused or failed, 2 target not resolved (SOCKS4).
    std::int16_t SocksConnect(bool bind, bool option, const std::string& target, winsock::SOCKET s);
    // The status of an HTTP response head read from s; 6 aborted, 0 none.
    std::int16_t ReadProxyReply(winsock::SOCKET s);
    // The CONNECT request of an HTTP proxy for target, with the proxy login when one is set.
    [[nodiscard]] std::string HttpConnectRequest(const std::string& target) const;
    // 1 retry, 2 re-enter, 3 abort.
    std::int16_t AskLoginRetry(const std::string& message);
    void FtpRetryWait(std::int32_t milliseconds);

    // ---- data connections and transfers ----
    bool OpenDataConnection(char mode);
    std::int16_t ConnectDataSocket();
    std::int16_t ReceiveData(std::uint64_t offset, std::uint64_t size, DownloadTarget& out);
    std::int16_t SendData(std::uint64_t offset, FsHandle file);
    std::int32_t SendAll(winsock::SOCKET s, const char* buffer, std::int32_t count, DataDeadline& watch,
                         std::int16_t& code);
    void ReportProgress(std::int32_t percent);
    std::int16_t GetFile(const char* remoteName, const char* localName, std::uint64_t remoteSize,
                         FtpTransferModeChar mode, bool resume) override;
    std::int16_t PutFile(const char* localName, const char* remoteName, FtpTransferModeChar mode, bool resume,
                         std::uint64_t remoteSize) override;
    std::int16_t PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar mode,
                            RequestAutoFlags& AutoFlags, std::int16_t options, bool createFirst) override;
    [[nodiscard]] std::uint64_t TransferPositionValue() const { return TransferPosition; }

    // ---- folders, names, commands ----
    std::string GetDirectory() override;
    void SetDirectory(const std::string& dir) override;
    bool ChangeDirUp() override;
    bool RemoveDir(const std::string& name) override;
    bool RemoveDirTree(const std::string& name) override;
    bool MakeDir(const std::string& name) override;
    bool DeleteFile(const std::string& name) override;
    void FindFirst(HWND owner, RemoteSearchRec& rec) override;
    void FindNext(RemoteSearchRec& rec) override;
    void FindClose(RemoteSearchRec& rec) override;
    // The next FindNext reads the open listing from its first entry again.
    void RestartListing(RemoteSearchRec& rec);
    bool SendCommand(const char* command) override;
    bool Rename(const char* oldName, const char* newName) override;

    // Tests: the clock the keep-alive reads (milliseconds).
    void SetClockForTests(DWORD (*clock)()) { clock_ = clock; }

protected:
    [[nodiscard]] DWORD Now() const;
    // A command with one argument, refused (class 0, nothing sent) when the argument holds CR,
    // LF or NUL.
    std::int16_t SendCommandWith(const char* verb, const std::string& argument);
    void PutDirTreeWorker(std::string& localPath, FtpTransferModeChar mode, RequestAutoFlags& AutoFlags,
                          std::int16_t options, std::int16_t& treeResult);
    std::int16_t FinishTransferReply(bool sizeReached);
    // Waits until s is readable (or, with write, writable) while watch holds, pumping messages:
    // 1 ready, 0 the data connection's deadline ran out (logged), -1 aborted or failed.
    int AwaitData(winsock::SOCKET s, bool write, DataDeadline& watch);
    // While the user holds the transfer: its deadline starts again and the messages go on; false
    // when the transfer was aborted.
    bool HoldWhilePaused(DataDeadline& watch);
    winsock::SOCKET TakeDataPeer(winsock::SOCKET& dataSocket, bool listening);
    // The data socket of a transfer (TakeDataPeer of the data connection); INVALID_SOCKET, with no
    // data socket kept, when none came.
    winsock::SOCKET TakeTransferSocket();
    // LIST of the current folder (dir) into a new listing file, registered in the listing cache.
    // False when the listing was refused, lost or aborted without data; true with an empty file
    // name when no listing file could be made.
    bool FetchListing(const std::string& dir, std::string& file);
    // Empties the current folder: files and links, then each folder below (entered, emptied,
    // left, removed). stop is set when the user aborted.
    void RemoveDirTreeWorker(bool& stop);

    std::string ReplyBuffer;
    std::int16_t HostType = 0;
    winsock::SOCKET ControlSocket = winsock::INVALID_SOCKET;
    bool ConnectionLost = false;
    std::string LastReply;
    char CurrentType = 'X';
    bool CdupSupported = true;
    DWORD LastActivity = 0;
    std::int32_t KeepAliveSeconds = 0;
    std::string KeepAliveCommand;
    DWORD KeepAliveMark = 0;
    DWORD IdleSince = 0;
    bool WinsockBound = false;
    bool ServerIsWarFtpd = false;
    bool ParsingFeatures = false;
    bool ServerListsLaT = false;
    std::uint32_t ProxyAddress = 0;
    std::uint16_t ProxyPort = 0;
    std::uint32_t BindAddress = 0;  // network order
    std::uint16_t BindPort = 0;     // network order
    bool ForcePassive = false;
    std::int32_t UploadBlockSize = 512;
    bool ModeFromLocalFile = false;
    // The peer of the control connection (network order): where a passive data connection goes.
    std::uint32_t ControlPeer = 0;

    winsock::SOCKET DataSocket = winsock::INVALID_SOCKET;
    std::uint32_t DataAddress = 0;  // network order
    std::uint16_t DataPort = 0;     // network order
    bool DataListening = false;     // DataSocket is an active-mode listener
    bool SocksPending = false;      // DataSocket waits for the SOCKS proxy's second bind reply
    std::string DataHost;           // the data connection's target as a proxy is told it
    std::uint64_t TransferPosition = 0;
    bool SizeSupported = true;
    // The bytes a resumed download must receive first, equal to the end of the partial file.
    std::string verifyBytes_;
    // The most a listing may bring (0 for a file: no limit), and whether the last one passed it.
    std::uint64_t receiveLimit_ = 0;
    bool overLimit_ = false;
    bool replyTimedOut_ = false;
    // A block of the listing file FindNext last read, so that entries are not read one system
    // call each. The entry's place in the file is kept in the search record.
    struct ListingBlock {
        FsHandle handle = FsNoHandle;
        std::uint64_t start = 0;
        std::string data;
        bool atEnd = false;  // data reaches the end of the file
    } listingBlock_;

private:
    // What one step of the connect leaves to do: go on to the next step, do this step again, dial
    // again, or end the connect with result (the step has cleaned up).
    struct ConnectStep {
        enum Next : std::uint8_t { Go, Again, Redial, End } next = Go;
        std::int16_t result = ConnectOk;
    };
    ConnectStep StopConnect(std::int16_t result);
    ConnectStep AbandonConnect(std::int16_t result);
    std::optional<std::int16_t> BeginConnect();
    void LogConnectTarget();
    ConnectStep ResolveDialHost(std::uint32_t& cachedAddress, std::uint32_t& address, std::uint16_t& port);
    ConnectStep OpenControlSocket(std::uint32_t address, std::uint16_t port);
    ConnectStep SocksHandshake(bool option, std::uint32_t address, std::uint16_t port);
    ConnectStep HttpProxyHandshake(bool option, std::uint32_t address, std::uint16_t port);
    ConnectStep DialControl(bool option, std::uint32_t& cachedAddress);
    ConnectStep FirewallLogin(bool option);
    [[nodiscard]] std::string ServerUserLine() const;
    std::string ServerPassLine();
    ConnectStep SendServerAccount(bool option, std::int16_t& cls);
    ConnectStep ServerLoginRound(bool option, bool askedBefore, std::int16_t& cls, bool& afterPass);
    ConnectStep ServerLoginRefused(bool option, std::int16_t cls, bool afterPass, int& anonymousTries);
    ConnectStep ServerLogin(bool option, int& anonymousTries);
    std::int16_t FinishConnect();

    DWORD (*clock_)() = nullptr;
};

// Copies name in source's current folder to newName in target's, server to server. passiveTarget
// false: the source listens (PASV) and the target connects (PORT); true the other way round.
// 0 done, 1 PORT refused, 2 PASV refused, 3 or 4 a transfer command refused, 5 failed (or not two
// FTP connections), 6 aborted.
std::int16_t FxpCopyFile(TProtoFtp* source, TProtoFtp* target, const char* name, const char* newName,
                         std::uint32_t size, FtpTransferModeChar mode, bool passiveTarget);
// Copies the folder name in source's current folder, with everything below it, into newName in
// target's (made when missing), server to server; folders below keep their names. The codes of
// FxpCopyFile: 0 when every file was copied, the first failed file's code, 5 for a folder that
// cannot be entered or left, 6 aborted. Both connections end in the folders they started in.
std::int16_t FxpCopyTree(TProtoFtp* source, TProtoFtp* target, const char* name, const char* newName,
                         FtpTransferModeChar mode, RequestAutoFlags& AutoFlags, bool passiveTarget);

// The FTP transport's unit: registers it in the transport factory and applies the stored port
// range.
void InitTovinFtpUnit();
