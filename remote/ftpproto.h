// The remote transport base: what every transport (FTP over WinSock, FTP through an HTTP proxy, a
// second PC on a parallel cable) offers the connection slots and the session layer, and the
// services written once for all of them: status lines, the listing cache, server-type templates,
// the transfer-speed line, the overwrite question before a download, the recursive download, the
// sorted name list of a remote folder and the text/binary choice per file.
//
// The same unit binds the sockets library at run time (one load and one start-up for all users)
// and keeps the time-out timer that cancels a blocking socket call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/transferrate.h"
#include "foundation/unpacktarget.h"
#include "platform/vcl/controls.h"
#include "platform/winsock/winsock.h"
#include "platform/win16/wintypes.h"

// ---- records and codes ----

// What a transport asks its user through OnRequeststring.
enum class RequestKind : std::int16_t {
    UserName = 0,
    Password = 1,
    Account = 2,
    TargetExists = 3,
    CannotCreate = 4,        // the target cannot be created: a new name
    ExistsOtherCase = 5,     // the target exists under a name that differs only in case
    ResumeAborted = 6,       // the target exists: offer to resume an aborted download
    FirewallPassword = 7,
    TargetExistsResume = 8,  // the target exists: overwrite question with resume choices
    FirewallUserName = 9,
    TargetPath = 10,
    Url = 11,
};

// The AutoFlags word both sides of a request read and update: one value at a time except
// AutoResumeAll.
using RequestAutoFlags = WORD;
constexpr RequestAutoFlags AutoAsk = 0;
constexpr RequestAutoFlags AutoSkipAll = 1;
constexpr RequestAutoFlags AutoOverwriteAll = 2;
constexpr RequestAutoFlags AutoCancel = 4;
constexpr RequestAutoFlags AutoResume = 8;
// Set by a caller: a name that exists on the server in another case is overwritten under the
// server's spelling. The question itself ignores it.
constexpr RequestAutoFlags AutoOtherCase = 0x10;
constexpr RequestAutoFlags AutoForAll = 0x20;
constexpr RequestAutoFlags AutoResumeAll = AutoForAll | AutoResume;

// 'I' binary, 'A' text, 'X' automatic (text for names matching the text-mode masks).
using FtpTransferModeChar = char;

// The results of Connect: 0 ok, else one of these.
enum ConnectResult : std::int16_t {
    ConnectOk = 0,
    ConnectFailed = 1,
    ConnectHostNotFound = 2,
    ConnectAddressNotFound = 3,
    ConnectSocketFailed = 4,
    ConnectCallFailed = 5,
    ConnectAborted = 6,
    ConnectTimeout = 7,
    ConnectAlready = 8,
    ConnectNoWinsock = 9,
    ConnectBusy = 10,
};
// The message of a connect result 1 to 10; empty for any other code.
[[nodiscard]] std::string ConnectResultText(int code);

// Results of the transfers (GetFile, PutFile, PutDirTree, GetDirTree).
constexpr std::int16_t TransferOk = 2;
constexpr std::int16_t TransferFailed = 5;  // may be retried
constexpr std::int16_t TransferAborted = 6;
constexpr std::int16_t TransferNoResume = 7;

// The kinds of a status line (msgtype).
constexpr std::int16_t LogConnecting = 1;
constexpr std::int16_t LogOffline = 2;
constexpr std::int16_t LogDialogue = 3;
constexpr std::int16_t LogSpeed = 4;
constexpr std::int16_t LogCableConnected = 5;
constexpr std::int16_t LogWarning = 6;
constexpr std::int16_t LogDeleted = 7;

// A packed DOS time word that marks a listing date without a time of day.
constexpr WORD RemoteNoTime = 0x0780;

// One entry of a remote listing, as FindFirst and FindNext fill it.
struct RemoteSearchRec {
    WORD listingNumber = 0;       // number of the temporary listing file (transport-private)
    std::intptr_t listingHandle = 0;  // open handle of the listing file, 0 when none
    BYTE priv[15] = {};           // further transport-private state
    BYTE attr = 0;                // 0x10 directory, 0x40 symbolic link, else DOS attributes
    WORD time = 0;
    WORD date = 0;
    DWORD size = 0;               // low half of the size
    char name[260] = {};
    WORD mode = 0;                // Unix permission bits, 0 when unknown
    DWORD sizeHigh = 0;
    BYTE flag = 0;                // transport-private

    [[nodiscard]] std::uint64_t Size64() const { return (std::uint64_t{sizeHigh} << 32) | size; }
};

struct ListingEntry;
// A parsed listing line as a search record: the name cut to the record's buffer, an unknown size
// as 0, the packed date-time split into its date and time words.
void FillSearchRec(RemoteSearchRec& rec, const ListingEntry& entry);

// The last-error word FindFirst and FindNext leave (the file layer's LastFileError): 0 an entry,
// 18 no more entries, 6 the listing was aborted.
constexpr WORD RemoteFindOk = 0;
constexpr WORD RemoteFindNoMore = 18;
constexpr WORD RemoteFindAborted = 6;

// ---- events ----

class TProtoFtp;

using TStatusMessageEvent =
    std::function<void(TObject* Sender, const std::string& message, TProtoFtp* ptobj, std::int16_t msgtype)>;
using TProgressMessageEvent = std::function<void(TObject* Sender, std::int16_t& progress)>;
using TFileTransferMessageEvent =
    std::function<void(TObject* Sender, const std::string& source, const std::string& target)>;
// filename carries the proposed text in and the answer out, at most maxLength characters.
using TRequestStringEvent = std::function<bool(TObject* Sender, RequestKind RS, std::string& filename,
                                               std::size_t maxLength, RequestAutoFlags& AutoFlags)>;

// ---- the transport base ----

// A sorted list of the names of a remote folder (names differing only in case are both kept).
using RemoteNameList = std::unique_ptr<std::vector<std::string>>;

class TProtoFtp : public TComponent {
public:
    // 1: the base values of every property, the listing cache's lists created.
    explicit TProtoFtp(TComponent* owner);
    ~TProtoFtp() override;

    // ---- published properties ----
    std::string hostname;
    std::string username;
    std::string password;
    std::string directory() { return GetDirectory(); }
    void set_directory(const std::string& dir) { SetDirectory(dir); }
    std::int16_t FirewallNr = 0;
    std::int16_t FirewallMode = -1;
    std::string FirewallHost;
    std::string FirewallUser;
    std::string FirewallPass;
    std::string InitCommands;
    [[nodiscard]] bool ShowHiddenFiles() const { return showHiddenFiles_; }
    std::int16_t ConnectRetries = 0;
    std::int16_t ConnectionNumber = -1;
    std::int32_t WaitDelay = 0;
    [[nodiscard]] bool Connected() const { return connected_; }
    [[nodiscard]] bool Busy() const { return busy_; }
    [[nodiscard]] bool Success() const { return success_; }
    [[nodiscard]] bool Aborted() const { return aborted_; }
    [[nodiscard]] bool CanResume() const { return canResume_; }
    [[nodiscard]] bool CanUseMdtm() const { return canUseMdtm_; }
    bool CanUseModeZ = false;
    [[nodiscard]] std::int32_t SpeedLimit() { return GetSpeedLimit(); }
    [[nodiscard]] bool Paused() const { return paused_; }
    bool UnattendedMode = false;
    [[nodiscard]] bool ResumeUploadSupported() const { return resumeUploadSupported_; }
    bool PassiveMode = true;
    [[nodiscard]] std::string KeepAliveString() { return GetKeepAliveString(); }
    std::int16_t ModeZmethod = 1;
    [[nodiscard]] bool AtLeastOneByteTransferred() const { return atLeastOneByteTransferred_; }
    TStatusMessageEvent OnStatusMessage;
    TProgressMessageEvent OnProgressMessage;
    TFileTransferMessageEvent OnFileTransferMessage;
    TRequestStringEvent OnRequeststring;

    // ---- virtual operations, in the order of their slots ----
    virtual std::string GetDirectory() = 0;                                   // 2
    virtual void SetDirectory(const std::string& dir) = 0;                    // 3
    virtual bool ChangeDirUp() = 0;                                           // 4
    virtual void SetShowHiddenFiles(bool value) = 0;                          // 5
    virtual void SetKeepAliveString(const std::string& value);                // 6
    virtual std::string GetKeepAliveString();                                 // 7
    virtual bool RemoveDir(const std::string& name) = 0;                      // 8
    virtual bool RemoveDirTree(const std::string& name) = 0;                  // 9
    virtual bool MakeDir(const std::string& name) = 0;                        // 10
    virtual bool DeleteFile(const std::string& name) = 0;                     // 11
    virtual std::int16_t Connect(bool option) = 0;                            // 12 ConnectResult
    virtual std::int16_t Disconnect() = 0;                                    // 13
    virtual void Abort() = 0;                                                 // 14
    virtual void FindFirst(HWND owner, RemoteSearchRec& rec) = 0;             // 15
    virtual void FindNext(RemoteSearchRec& rec) = 0;                          // 16
    virtual void FindClose(RemoteSearchRec& rec) = 0;                         // 17
    virtual bool CheckConnected() = 0;                                        // 18
    // 19: remoteName on the peer into localName, a full Windows path. Every transport writes
    // through DownloadTarget (below), so a broken transfer never costs a complete local file.
    virtual std::int16_t GetFile(const char* remoteName, const char* localName, std::uint64_t remoteSize,
                                 FtpTransferModeChar mode, bool resume) = 0;
    virtual std::int16_t PutFile(const char* localName, const char* remoteName, FtpTransferModeChar mode,
                                 bool resume, std::uint64_t remoteSize) = 0;  // 20
    virtual std::int16_t PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar mode,
                                    RequestAutoFlags& AutoFlags, std::int16_t options,
                                    bool createFirst) = 0;  // 21
    virtual bool SendCommand(const char* command) = 0;                        // 22
    virtual bool Rename(const char* oldName, const char* newName) = 0;        // 23
    virtual bool SetTransferMode(char mode);                                  // 24
    virtual void SetTextExtensions(const char* masks) = 0;                    // 25
    virtual void InvalidateDir(const std::string& dir);                       // 26
    virtual std::int32_t GetSpeedLimit();                                     // 27
    virtual void SetSpeedLimit(std::int32_t value);                           // 28
    virtual void SetPaused(bool value);                                       // 29
    // The keep-alive of an idle connection; only the FTP transport sends one.
    virtual void SendKeepAlive() {}

    // ---- services of the base ----

    // One log line through OnStatusMessage (CR LF cut, "n:" in front on connections 1 to 9).
    void FireStatusMessage(const std::string& line, std::int16_t msgtype);
    void FireStatusText(const char* line, std::int16_t msgtype);
    void FireFileTransferMessage(const char* source, const char* target);
    // Progress in percent through OnProgressMessage; false when the handler asked to abort.
    bool FireProgress(std::int16_t percent);
    // The speed line after a completed file, reported through report with kind 4.
    void FormatTransferSpeed(const std::function<void(const std::string&, std::int16_t)>& report,
                             const std::string& source, const std::string& target, std::uint64_t bytes,
                             std::int32_t elapsedMs);
    // The overwrite question before a download; localName may be replaced by a new name.
    bool AskOverwriteTarget(std::string& localName, RequestAutoFlags& AutoFlags, std::uint64_t remoteSize);
    // The remote folder into the local one, with its subfolders; 2 ok, 5 failed.
    std::int16_t GetDirTree(const char* remoteDir, const char* localDir, FtpTransferModeChar mode,
                            RequestAutoFlags& AutoFlags, std::int16_t& options);
    bool ListRemoteNames(RemoteNameList& list);
    // 1 found with its case (index set), 2 only in another case, 0 absent.
    static std::int16_t FindRemoteName(const std::vector<std::string>& list, const char* name, int& index);
    static std::int16_t LookupRemoteName(const std::vector<std::string>& list, const char* name);
    static void FreeNameList(RemoteNameList& list);

    bool FindCachedListing(const std::string& dir, std::string& localFile);
    void AddCachedListing(const std::string& dir, const std::string& localFile);
    void DeleteCachedListing(std::size_t index);
    void ForgetCachedListing(const std::string& dir);
    void PurgeStaleListings();
    void ClearListingCache();
    // A new private file for a raw listing (0600, created new in the private temporary folder);
    // empty when none could be made.
    [[nodiscard]] static std::string NewListingFile();
    [[nodiscard]] std::size_t CachedListingCount() const { return ListingDirs.size(); }

    // name and line may be absent (nullptr).
    void SetServerType(const char* name, const char* line);
    [[nodiscard]] const char* GetServerTypeName() const;
    [[nodiscard]] const char* GetServerTemplateLine(int i) const;
    [[nodiscard]] static std::string TemplateKeyName(int n);
    [[nodiscard]] int TemplateLineCount() const { return static_cast<int>(TemplateLines.size()); }
    [[nodiscard]] bool AnyTemplateHasBackslash() const { return anyTemplateHasBackslash_; }

    [[nodiscard]] char ChooseTransferMode(char mode, const char* fileName) const;
    [[nodiscard]] static bool IsAbsoluteRemotePath(const std::string& path);
    static bool PumpOneMessage();
    // Waits milliseconds of GetTickCount while the windows keep working; ends early once stop()
    // says so (then false).
    static bool WaitPumping(int milliseconds, const std::function<bool()>& stop);

    [[nodiscard]] const std::string& TextMasks() const { return textMasks_; }
    [[nodiscard]] bool SizesExact() const { return sizesExact_; }
    void SetSizesExact(bool exact) { sizesExact_ = exact; }

    // The pause between two tries of a transfer, dispatching messages; a test transport records
    // it instead of waiting.
    virtual void WaitDispatching(int milliseconds);

protected:

    std::string CurrentDir;
    bool DirKnown = false;
    std::vector<std::string> ListingDirs, ListingFiles;
    std::string textMasks_;
    bool sizesExact_ = true;

    bool showHiddenFiles_ = false;
    bool connected_ = false;
    bool busy_ = false;
    bool success_ = false;
    bool aborted_ = false;
    bool canResume_ = false;
    bool canUseMdtm_ = false;
    std::int32_t speedLimit_ = 0;
    bool paused_ = false;
    bool resumeUploadSupported_ = false;
    bool atLeastOneByteTransferred_ = false;

private:
    std::int16_t GetDirTreeWorker(std::string& localPath, FtpTransferModeChar mode, RequestAutoFlags& AutoFlags,
                                  std::int16_t& options, bool& stop);
    std::int16_t GetFileWithRetries(const RemoteSearchRec& rec, std::string& localPath, FtpTransferModeChar mode,
                                    RequestAutoFlags& AutoFlags, std::int16_t options, bool& stop);
    bool ReturnToDirectory(const std::string& dir);

    std::optional<std::string> ServerTypeName;
    std::vector<std::string> TemplateLines;
    std::vector<bool> TemplateHasBackslash;
    bool anyTemplateHasBackslash_ = false;
};

// The progress line of a running transfer: verbText (the text of "Download" or "Upload") ": "
// position in thousands " bytes", " <PAUSED>" when paused, then, once a rate (bytes per second)
// is measured, the speed and, with a known size, the remaining time. previousEstimate carries
// the damped remaining time from one line to the next (start it at 0).
[[nodiscard]] std::string TransferProgressLine(WORD verbText, std::uint64_t position, bool paused, LONG rate,
                                               std::uint64_t size, std::int64_t& previousEstimate);
// The pace of one transfer loop, the same in every transport: the throttle that keeps a speed
// limit, the meter that measures the rate, the last rate measured and the remaining time the
// progress line damps from one line to the next.
struct TransferPace {
    TransferPace();
    // Waits as the byte limit per second requires after moved bytes.
    void Throttle(std::int64_t limit, std::int64_t moved);
    // Measures the rate anew after moved bytes of this transfer.
    void Measure(std::int64_t moved);
    // The progress line (TransferProgressLine) with the last rate measured.
    [[nodiscard]] std::string Line(WORD verbText, std::uint64_t position, bool paused, std::uint64_t size);

    TransferThrottle throttle{};
    SpeedMeter meter{};
    LONG rate = 0;
    std::int64_t estimate = 0;
};
// The local date and time now, as the log's lines show them ("15.12.2026 13:40:05"); empty when
// the clock cannot be read.
[[nodiscard]] std::string LocalStampNow();
// The log's first line of a connection, "Connect to: (<date> <time>)"; empty when the clock
// cannot be read (the line is then left out).
[[nodiscard]] std::string ConnectTimeLine();
// A stamped log line's head, "<verb> (<date> <time>): "; empty when the clock cannot be read.
[[nodiscard]] std::string StampedHead(const char* verb);
// The speed line of a completed file transfer: "Copied (<date> <time>): source -> target", the
// bytes with thousands separators and the rate (none for 0 bytes, no rate for 0 ms); empty when
// the clock cannot be read.
[[nodiscard]] std::string TransferSpeedLine(const std::string& source, const std::string& target, std::uint64_t bytes,
                                            std::int32_t elapsedMs);
constexpr WORD kTextDownload = 1184;
constexpr WORD kTextUpload = 1188;

// The default text-mode masks of the FTP and cable transports.
extern const char* const DefaultTextMasks;

// ---- a local tree sent up (PutDirTree) ----

// The kind of a local path, without following a final link: 0 none, 1 file, 2 folder, 3 link.
[[nodiscard]] int LocalEntryKind(const std::string& windowsPath);
// The entries of a local folder (its path ends in a backslash) that an upload of its tree sends:
// its files and its folders, in the order the folder lists them. A link is never followed: it may
// lead out of the tree.
struct LocalTreeEntries {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
[[nodiscard]] LocalTreeEntries ListLocalTreeEntries(const std::string& localDir);
// A local name as the upload of a tree gives it the server: in lower case when the options hold 2.
[[nodiscard]] std::string UploadTreeName(std::string name, std::int16_t options);
// A file of the tree could not be sent: asks whether the upload goes on ("Yes") or stops.
[[nodiscard]] bool GoOnAfterFailedUpload(const std::string& entry);

// ---- the download target ----

// Where every transport's GetFile writes: the name is checked, then the data goes to a new
// private file in the target's folder, which replaces the old file only when the download is
// complete. A partial download never replaces a complete file.
class DownloadTarget {
public:
    // target: the full local path. false (LastFileError set) when the path is refused (over 259
    // characters, a link on the way) or the file cannot be made.
    bool Open(const std::string& target);
    // Resume: the new file starts as a copy of the partial one already there (its size is the
    // offset to ask the peer for); runs of zeros are copied as holes, so a large sparse partial
    // file takes no more room. -1 when there is none or it cannot be copied.
    std::int64_t OpenForResume(const std::string& target);
    [[nodiscard]] bool IsOpen() const { return out_.IsOpen(); }
    bool Write(const void* data, std::size_t count) { return out_.Write(data, count); }
    bool Flush() { return out_.Flush(); }
    [[nodiscard]] std::uint64_t Written() const { return out_.Written(); }
    void SetTime(DWORD dosDateTime) { out_.SetTime(dosDateTime); }
    // The download is complete: it replaces the target. False when that failed.
    bool Commit() { return out_.Commit(); }
    // A broken download: dropped, or kept under the target's name only where nothing stood
    // (keepPartial, for a later resume).
    void Fail(bool keepPartial);

private:
    UnpackOutput out_;
};

// ---- a local tree held for a run ----

// While a LocalTreeRoot lives, a transfer's local file that lies below its root (a folder the user
// chose, trusted as it stands) is reached through the folders below the root opened one at a time
// without following a link: a download writes there (making missing folders the same way), an
// upload reads from there. A folder of the tree swapped for a link refuses the file, so nothing
// outside the tree is written or sent. Without one, only a local file's own folder is trusted.
class LocalTreeRoot {
public:
    explicit LocalTreeRoot(std::string root);
    ~LocalTreeRoot();
    LocalTreeRoot(const LocalTreeRoot&) = delete;
    LocalTreeRoot& operator=(const LocalTreeRoot&) = delete;

private:
    std::string previous_;
};
// The length of the part of a local path trusted as it stands: the live root and its '\' when
// the path lies below it, else the path's folder.
[[nodiscard]] std::size_t TrustedLocalLength(const std::string& local);
// Opens a local file to send (or to give its time): below a held root through no link, else by
// its path. FsNoHandle with LastFileError set when it cannot be had.
[[nodiscard]] FsHandle OpenLocalFileHeld(const std::string& local, FsOpenMode mode);

// True when a name a peer gave (listing, proxy page, cable, URL) may be used as one component of
// a local path: not empty, not "." or "..", without '\', '/', ':' or a control character.
[[nodiscard]] bool IsSafeRemoteComponent(std::string_view name);
// The local path of a remote name below folder ("...\" at its end or not): * / : < > ? | made '_'
// as the program always did; empty (and a status line of kind 6 when a transport is given) when
// the name is refused as a component or the path would pass 259 characters.
[[nodiscard]] std::string JoinRemoteName(const std::string& folder, std::string_view name);

// ---- the transport factory ----

enum class TransportKind { Ftp, HttpProxy, Cable };

// Replaces the making of transports (tests: a scripted server in place of the network); a kind
// it gives none of is made as usual. The test world empties it.
using TransportFactory = std::function<std::unique_ptr<TProtoFtp>(TransportKind kind)>;
void SetTransportFactory(TransportFactory factory);
// A new transport of a kind: FTP over sockets, FTP through an HTTP proxy, or the parallel cable.
[[nodiscard]] std::unique_ptr<TProtoFtp> CreateTransport(TransportKind kind);

// ---- the sockets library ----

// The 29 entry points, taken by name in this order.
struct WinSockEntries {
    winsock::AcceptProc accept;
    winsock::BindProc bind;
    winsock::CloseSocketProc closesocket;
    winsock::ConnectProc connect;
    winsock::GetSockNameProc getsockname;
    winsock::HtonsProc htons;
    winsock::NtohlProc ntohl;
    winsock::InetAddrProc inet_addr;
    winsock::ListenProc listen;
    winsock::RecvProc recv;
    winsock::SelectProc select;
    winsock::SendProc send;
    winsock::SetSockOptProc setsockopt;
    winsock::ShutdownProc shutdown;
    winsock::SocketProc socket;
    winsock::GetHostByAddrProc gethostbyaddr;
    winsock::GetHostByNameProc gethostbyname;
    winsock::GetServByNameProc getservbyname;
    winsock::GetHostNameProc gethostname;
    winsock::GetPeerNameProc getpeername;
    winsock::WSASetBlockingHookProc WSASetBlockingHook;
    winsock::WSAUnhookBlockingHookProc WSAUnhookBlockingHook;
    winsock::WSAGetLastErrorProc WSAGetLastError;
    winsock::WSASetLastErrorProc WSASetLastError;
    winsock::WSACancelBlockingCallProc WSACancelBlockingCall;
    winsock::WSAIsBlockingProc WSAIsBlocking;
    winsock::WSAStartupProc WSAStartup;
    winsock::WSACleanupProc WSACleanup;
    winsock::IoctlSocketProc ioctlsocket;
};
// The entry points of the bound library; null when none is bound.
[[nodiscard]] const WinSockEntries* WinSock();

bool BindWinSock(const char* libraryName);
void ReleaseWinSock();
bool StartWinSock();
void StopWinSock();
void StartFtpTimeout(WORD milliseconds);
void StopFtpTimeout();
void FtpTimeoutProc();
// 1 when the last guarded call was cancelled by the timer.
extern std::int16_t TimedOut;
// How often the library was loaded and started since the unit's start (tests, the log).
[[nodiscard]] int WinSockRefCount();
[[nodiscard]] int WinSockStartCount();

void InitFtpProtoUnit();
