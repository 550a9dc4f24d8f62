// The ten connections the panels show as the drives "0:" to "9:", the callback objects that carry
// a transport's events to the user (progress, log window, main window, log files, questions) and
// the progress window's Cancel to the transport, the connect-result box, the connection log files
// and the text-mode mask list.
//
// Every other unit reaches a connection through a slot number and the operations below; a number
// outside 0 to 9, or a free slot, is no connection for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "remote/ftpproto.h"
#include "platform/win16/wintypes.h"

class EngineProgress;

constexpr int SlotCount = 10;

// The progress of the remote operation that runs now (the session layer's operations set it for
// their length; none when no progress is shown). The callbacks below show the transports' events
// there.
extern EngineProgress* SessionProgressWnd;

// The owner of one connection's (or one URL download's) events.
class ttransobj {
public:
    explicit ttransobj(HWND owner) : OwnerWindow(owner) {}

    HWND OwnerWindow = 0;
    // The URL download's own progress (its status lines go there).
    EngineProgress* ProgressWindow = nullptr;

    // Binds the four events of a transport to this object.
    void Bind(TProtoFtp& transport);

    void StatusMessage(TObject* Sender, const std::string& message, TProtoFtp* ptobj, std::int16_t msgtype);
    void ProgressMessage(TObject* Sender, std::int16_t& progress);
    void FileTransferMessage(TObject* Sender, const std::string& source, const std::string& target);
    bool RequestString(TObject* Sender, RequestKind RS, std::string& filename, std::size_t maxLength,
                       RequestAutoFlags& AutoFlags);
    void HttpStatusMessage(TObject* Sender, const std::string& message, std::int16_t msgtype);
    void HttpProgressMessage(TObject* Sender, std::int16_t& progress);
};

// The progress window's Cancel of one operation: it only calls Abort of what runs, as it comes
// while the operation is still on the stack.
class tcancelobj {
public:
    tcancelobj() = default;
    // The handler points at this object: it leaves the window with it.
    ~tcancelobj();
    tcancelobj(const tcancelobj&) = delete;
    tcancelobj& operator=(const tcancelobj&) = delete;

    TProtoFtp* Transport = nullptr;
    TProtoFtp* SecondTransport = nullptr;  // the target of a server-to-server copy
    std::function<void()> HttpAbort;       // the HTTP client of a URL download
    HWND OwnerWindow = 0;

    void AbortConnection();
    void AbortBoth();
    void AbortHttp();
    // Makes handler (one of the Abort methods) the Cancel button's action of the progress window
    // behind progress, when it has one.
    void InstallOn(EngineProgress& progress, void (tcancelobj::*handler)());

private:
    HWND installedOn_ = 0;
};

// ---- the slot table ----

[[nodiscard]] TProtoFtp* GetSlotConnection(int n);
// Makes the transport of slot n (cable, else HTTP proxy, else FTP), with its ttransobj for
// owner; false for n outside 0 to 9 or when no transport of the kind can be made.
bool CreateSlotConnection(int n, HWND owner, bool httpProxy, bool cable);
void FreeSlotConnection(int n);
[[nodiscard]] bool IsSlotConnected(int n);
[[nodiscard]] bool IsSlotBusy(int n);
[[nodiscard]] bool IsSlotAborted(int n);
void AbortSlot(int n);
void SetSlotTextExtensions(int n, const char* masks);
void SetSlotShowHidden(int n, bool flag);
[[nodiscard]] std::string GetSlotDir(int n);
[[nodiscard]] std::string GetSlotHostNameStr(int n);
[[nodiscard]] std::string GetSlotUserNameStr(int n);
[[nodiscard]] std::string GetSlotPasswordStr(int n);
// The stored connection's name; else user "@" host unless the user is anonymous; else the host.
// Never the password.
[[nodiscard]] std::string GetSlotDisplayNameStr(int n);
// The same texts into a caller's buffer of size bytes (cut to size - 1 characters).
void GetSlotDirPChar(int n, char* buffer, std::size_t size);
void GetSlotHostName(int n, char* buffer, std::size_t size);
void GetSlotUserName(int n, char* buffer, std::size_t size);
void GetSlotPassword(int n, char* buffer, std::size_t size);
void GetSlotDisplayName(int n, char* buffer, std::size_t size);
// The slot's transport as a plain pointer, to tell whether two slots hold the same object.
[[nodiscard]] const void* SlotConnectionPtr(int n);
void SetSlotDisplayName(int n, const std::string& name);  // empty: none
void SlotUrlScheme(int n, char* buffer, std::size_t size);
void GetSlotUrlScheme(int n, char* buffer, std::size_t size);
[[nodiscard]] std::int16_t ReadSlotFirewallNr(int n);
[[nodiscard]] std::int16_t GetSlotFirewallNr(int n);
[[nodiscard]] bool SameHostSlots(int a, int b);
[[nodiscard]] bool IsHttpProxySlot(int n);
[[nodiscard]] bool IsLptSlot(int n);
void InvalidateSlotDirCache(int n);
bool GetSlotListingFile(int n, const std::string& remoteDir, char* buffer, std::size_t size);
void ResetSlotServerType(int n);
[[nodiscard]] bool SlotHasKeepAlive(int n);
void SendSlotKeepAlive(int n);
[[nodiscard]] WORD OpenSlotMask();
[[nodiscard]] ttransobj* GetSlotTransObj(int n);

// ---- requests and messages ----

// The answer to a transport's request (a text, or the decision about an existing target), asked
// through the engine questions; text holds the proposal and gets the answer (at most maxLength
// characters).
bool AskRequestString(HWND owner, RequestKind RS, std::string& text, std::size_t maxLength,
                      RequestAutoFlags& AutoFlags, bool useProgressWindow);
// The connect result's message for codes 1 to 10 (warning, titled "ftp"); returns code.
int ShowConnectError(HWND owner, int code);
// One line into the connection log files ([General] LogFile and LogFile2; kind 3 only into the
// first), with its secrets masked.
void WriteFtpLog(const std::string& line, std::int16_t msgtype);
void FreeFtpLogNames();
void EditAsciiExtensions(HWND owner);
void ChooseAsciiExtensions(HWND owner);
void LoadAsciiExtensions(int n);

// A log line with what could be a password masked: the argument of a PASS command and the
// password of a URL's credentials.
[[nodiscard]] std::string MaskSecrets(const std::string& line);

// The connection settings file ("kcx_ftp.ini" in the Windows directory).
[[nodiscard]] std::string ConnectionSettingsFile();

void InitFtpSessionUnit();
void FtpSessionExitProc();
