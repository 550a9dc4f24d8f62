/*
 * Keeps a fixed table of connection slots, each holding a transport for FTP, an HTTP proxy or a
 * cable link, and the object that receives that transport's callbacks. Other code addresses a
 * connection by slot number, and the lookups answer an unused or out-of-range number with null,
 * false, zero or an empty text. Status lines coming back from a transport have their passwords
 * masked, then go to the progress window, the log form and the owner window. Questions from a
 * transport become dialogs of the engine questions, and the answer and the remembered choice
 * travel back through reference parameters. The settings file supplies the ASCII masks, the
 * wrong-mode warning switch and the names of two log files, which are read once and kept until
 * they are dropped.
 */
#include "remote/ftpsession.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/logwin.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainprocs.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/runtime.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"

// ---- state ----

EngineProgress* SessionProgressWnd = nullptr;

namespace {

constexpr const char* kCaption = "ftp";
constexpr const char* kWrongModeLine = "WARNING! Binary file transferred in Text mode!";
constexpr const char* kDefaultAscii = "*.txt *.htm *.html *.pas *.c *.cpp *.h *.bas *.tex";

// A slot is in use exactly when transport is set. Assigning Slot{} replaces the members in
// declaration order, so the old transport is destroyed before the trans its callbacks point to;
// keep transport first.
struct Slot {
    std::unique_ptr<TProtoFtp> transport;
    std::unique_ptr<ttransobj> trans;
    std::optional<std::string> displayName;
    TransportKind kind = TransportKind::Ftp;
};

std::array<Slot, SlotCount>& Slots()
{
    // Built on the first call, so the table does not depend on the order in which static objects
    // of different files are constructed.
    static std::array<Slot, SlotCount> table;
    return table;
}

// The log files' names as read from the settings; none until read.
std::array<std::optional<std::string>, 2>& LogNames()
{
    static std::array<std::optional<std::string>, 2> names;
    return names;
}

// The common gate to the table: a bad number and an empty slot both give null, so callers need a
// single test.
Slot* UsedSlot(int n)
{
    if (n < 0 || n >= SlotCount)
        return nullptr;
    Slot& slot = Slots()[static_cast<std::size_t>(n)];
    return slot.transport ? &slot : nullptr;
}

bool IsAnonymous(const std::string& user)
{
    // Only a to z are raised, independent of the locale. "Anonymous" matches, while a name with
    // anything before or after the word does not.
    std::string upper = user;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper == "ANONYMOUS";
}

void CopyOut(const std::string& text, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string ReadGeneral(const char* key, const char* fallback)
{
    // The buffer bounds a value to 511 characters; EditAsciiExtensions limits its input to the
    // same length so that a saved list can be read back whole.
    char buffer[512] = {};
    GetPrivateProfileString("General", key, fallback, buffer, sizeof buffer, ConnectionSettingsFile().c_str());
    return buffer;
}

// The transport's warning after a binary file went in text mode, with or without the connection
// number in front (connections 1 to 9 report it with theirs).
bool IsWrongModeLine(const std::string& line)
{
    std::size_t start = 0;
    while (start < line.size() && std::isdigit(static_cast<unsigned char>(line[start])))
        ++start;
    // Digits count as a connection number only when a colon follows: "3:WARNING" is compared from
    // index 2, but "3 WARNING" from index 0.
    start = start > 0 && start < line.size() && line[start] == ':' ? start + 1 : 0;
    return line.compare(start, std::string::npos, kWrongModeLine) == 0;
}

// A missing key reads as "1", so the warning stays on until the setting is exactly "0".
bool WarnWrongMode() { return ReadGeneral("WarnWrongMode", "1") != "0"; }

// The overwrite question of a download: the answer and AutoFlags after the choice.
bool AskExistingTarget(RequestKind RS, std::string& text, std::size_t maxLength, RequestAutoFlags& AutoFlags)
{
    EngineQuestions& questions = TheEngineQuestions();
    // The other-case flag is taken out first because the remembered answer is then compared by
    // equality, not bit by bit.
    const RequestAutoFlags given = AutoFlags & static_cast<RequestAutoFlags>(~AutoOtherCase);
    // An aborted download is asked about every time; a remembered answer does not settle it.
    if (RS != RequestKind::ResumeAborted) {
        if (given == AutoSkipAll || given == AutoCancel)
            return false;
        // Past the two refusals above, only AutoAsk and AutoResume still lead to the question.
        // Every other remembered value counts as a yes.
        if (given == AutoOverwriteAll || (given != AutoAsk && given != AutoResume))
            return true;
    }
    ChoiceQuestion q;
    q.caption = kCaption;
    q.beep = true;
    if (RS == RequestKind::ExistsOtherCase)
        q.text = "The file " + text +
                 " already exists in the target dir, but has different case.\nThe target file will be overwritten on "
                 "non-UNIX servers!";
    else
        q.text = "Target already exists:\r" + text + "\rDo you want to overwrite it?";
    // The dialog returns a button position, and meaning translates it to one of these actions.
    // Position 1 is ResumeThis for an aborted download but OverwriteAll otherwise, so each button
    // string and its meaning list must keep the same order.
    enum { Overwrite, OverwriteAll, Skip, Cancel, SkipAll, Rename, Resume, ResumeAll, ResumeThis };
    std::vector<int> meaning;
    if (RS == RequestKind::ResumeAborted) {
        // Clears the earlier answer, so a yes with AutoAsk means overwrite and a yes with
        // AutoResume means resume.
        AutoFlags = AutoAsk;
        q.buttons = "&Overwrite;Resume aborted &download\t&Cancel;&Rename";
        meaning = {Overwrite, ResumeThis, Cancel, Rename};
    } else {
        // Drops a resume chosen for an earlier file; otherwise Overwrite would return yes with
        // that flag still set.
        AutoFlags &= static_cast<RequestAutoFlags>(~AutoResume);
        q.buttons = "&Overwrite;Overwrite &all;&Skip\t&Cancel;S&kip all;&Rename";
        meaning = {Overwrite, OverwriteAll, Skip, Cancel, SkipAll, Rename};
        if (RS == RequestKind::TargetExistsResume) {
            // The two resume buttons are appended, so positions 0 to 5 keep their meaning and
            // these become 6 and 7.
            q.buttons += "\tResume;Resume all";
            meaning.push_back(Resume);
            meaning.push_back(ResumeAll);
        }
    }
    const int chosen = questions.AskChoice(q);
    // A position outside the list, such as -1 from a dialog closed without a choice, is treated as
    // Cancel.
    const int what = chosen >= 0 && static_cast<std::size_t>(chosen) < meaning.size()
                         ? meaning[static_cast<std::size_t>(chosen)]
                         : Cancel;
    switch (what) {
    case Overwrite:
        return true;
    case OverwriteAll:
        AutoFlags = AutoOverwriteAll;
        return true;
    case Skip:
        return false;
    case SkipAll:
        AutoFlags = AutoSkipAll;
        return false;
    case Resume:
    case ResumeThis:
        AutoFlags = AutoResume;
        return true;
    case ResumeAll:
        AutoFlags = AutoResumeAll;
        return true;
    // A rename counts as a yes with a changed text. Refusing the name question gives a no, but
    // leaves AutoFlags without AutoCancel, unlike the Cancel button.
    case Rename: {
        TextQuestion name;
        name.caption = kCaption;
        name.prompt = "New name:";
        name.maxLength = static_cast<int>(maxLength);
        return questions.AskText(name, text);
    }
    default:
        AutoFlags = AutoCancel;
        return false;
    }
}

void ResetFtpSessionUnit()
{
    // Empties the slots without calling Disconnect; the orderly way out is FtpSessionExitProc.
    for (Slot& slot : Slots())
        slot = Slot{};
    SessionProgressWnd = nullptr;
    LogNames() = {};
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetFtpSessionUnit);

}  // namespace

// ---- ttransobj ----

void ttransobj::Bind(TProtoFtp& transport)
{
    // The callbacks capture this object by pointer, so it must live as long as the transport can
    // still call them. Keeping both in one slot ties their lifetimes together.
    transport.OnStatusMessage = [this](TObject* s, const std::string& m, TProtoFtp* p, std::int16_t t) {
        StatusMessage(s, m, p, t);
    };
    transport.OnProgressMessage = [this](TObject* s, std::int16_t& p) { ProgressMessage(s, p); };
    transport.OnFileTransferMessage = [this](TObject* s, const std::string& a, const std::string& b) {
        FileTransferMessage(s, a, b);
    };
    transport.OnRequeststring = [this](TObject* s, RequestKind rs, std::string& f, std::size_t m,
                                       RequestAutoFlags& a) { return RequestString(s, rs, f, m, a); };
}

std::string MaskSecrets(const std::string& line)
{
    std::string out = line;
    // "PASS secret", also after a connection number: the transports mask it; this is the last
    // place before the screen and the log files where a password could slip through.
    std::size_t start = 0;
    while (start < out.size() && std::isdigit(static_cast<unsigned char>(out[start])))
        ++start;
    start = start > 0 && start < out.size() && out[start] == ':' ? start + 1 : 0;
    // The length test leaves a bare "PASS " alone. "3:PASS abc" becomes "3:PASS ****", which also
    // hides the password's length.
    for (const char* command : {"PASS ", "pass "})
        if (out.compare(start, 5, command) == 0 && out.size() > start + 5)
            out.replace(start + 5, std::string::npos, "****");
    // A URL's "user:password@".
    for (std::size_t scheme = out.find("://"); scheme != std::string::npos; scheme = out.find("://", scheme + 3)) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t end = out.find_first_of("/ \t", hostStart);
        const std::size_t at = out.rfind('@', end == std::string::npos ? std::string::npos : end);
        // An @ in front of this URL belongs to other text on the line.
        if (at == std::string::npos || at < hostStart)
            continue;
        const std::size_t colon = out.find(':', hostStart);
        if (colon != std::string::npos && colon < at)
            out.erase(colon, at - colon);
    }
    return out;
}

void ttransobj::StatusMessage(TObject*, const std::string& line, TProtoFtp* ptobj, std::int16_t msgtype)
{
    // Masking comes before the outputs, so the window, the log form and the owner all receive the
    // masked text.
    const std::string message = MaskSecrets(line);
    if (SessionProgressWnd != nullptr) {
        SessionProgressWnd->ShowAction(message);
        // The setting is read from the file only when the line matches, so ordinary status lines
        // cost no file access.
        if (IsWrongModeLine(message) && WarnWrongMode()) {
            Notice q;
            q.text = "WARNING! You try to transfer a binary file in text mode!\nThe target file will probably be "
                     "unusable! Abort transfer?";
            q.icon = NoticeIcon::Question;
            q.beep = false;
            if (TheEngineQuestions().AskYesNo(q) && ptobj != nullptr)
                ptobj->Abort();
        }
    }
    if (ProgressLogForm != nullptr)
        ProgressLogAddLine(message);
    if (OwnerWindow != 0) {
        // The line lives only for the call: the message is sent, never posted.
        std::string line = message.substr(0, 259);
        SendMessage(OwnerWindow, WM_FTPLOGLINE, static_cast<WPARAM>(msgtype),
                    reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// The transport passes its percentage by reference, and a value of -1 handed back tells it that
// the user has cancelled.
void ttransobj::ProgressMessage(TObject*, std::int16_t& progress)
{
    if (SessionProgressWnd != nullptr)
        SessionProgressWnd->ShowPercent(progress, true);
    // Handling pending messages here lets a click on Cancel take effect before the test below. A
    // handler may also close the window, which is why the pointer is tested again.
    kvwin::ProcessMessages();
    if (SessionProgressWnd != nullptr) {
        if (SessionProgressWnd->Cancelled())
            progress = -1;
    } else if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) {
        // With no progress window there is no Cancel button, so holding Escape down takes its
        // place.
        progress = -1;
    }
}

void ttransobj::FileTransferMessage(TObject*, const std::string& source, const std::string& target)
{
    if (SessionProgressWnd != nullptr)
        SessionProgressWnd->ShowNames(source.substr(0, 259), target.substr(0, 259));
}

bool ttransobj::RequestString(TObject*, RequestKind RS, std::string& filename, std::size_t maxLength,
                              RequestAutoFlags& AutoFlags)
{
    return AskRequestString(OwnerWindow, RS, filename, maxLength, AutoFlags, true);
}

void ttransobj::HttpStatusMessage(TObject*, const std::string& line, std::int16_t msgtype)
{
    const std::string message = MaskSecrets(line);
    // HTTP work may run under a progress window of its own. Only when it shares the session's
    // window do its lines go to the action display and on to the owner window.
    const bool session = ProgressWindow != nullptr && ProgressWindow == SessionProgressWnd;
    if (ProgressWindow != nullptr) {
        if (session)
            ProgressWindow->ShowAction(message);
        else
            ProgressWindow->ShowText(message);
    }
    if (ProgressLogForm != nullptr)
        ProgressLogAddLine(message);
    if (session && OwnerWindow != 0) {
        std::string line = message.substr(0, 259);
        SendMessage(OwnerWindow, WM_FTPLOGLINE, static_cast<WPARAM>(msgtype),
                    reinterpret_cast<LPARAM>(line.c_str()));
    }
}

void ttransobj::HttpProgressMessage(TObject*, std::int16_t& progress)
{
    if (ProgressWindow != nullptr)
        ProgressWindow->ShowPercent(progress, true);
    TProtoFtp::PumpOneMessage();
    // Tested after the pump, so that a cancel handled by that message counts in this same call.
    // Escape is not looked at here.
    if (ProgressWindow != nullptr && ProgressWindow->Cancelled())
        progress = -1;
}

// ---- tcancelobj ----

tcancelobj::~tcancelobj()
{
    TDLG2FILEACTIONMIN* window = CurrentProgressWindow;
    // The handler points to this object and must not outlive it. The window is compared by handle
    // because another progress window may have become current since, and its handler is not ours
    // to remove.
    if (installedOn_ != 0 && window != nullptr && window->Handle() == installedOn_) {
        window->OnCancelPressed = nullptr;
        window->CancelHandlerInstalled = 0;
    }
}

void tcancelobj::AbortConnection()
{
    if (Transport != nullptr)
        Transport->Abort();
}

void tcancelobj::AbortBoth()
{
    AbortConnection();
    if (SecondTransport != nullptr)
        SecondTransport->Abort();
}

void tcancelobj::AbortHttp()
{
    if (HttpAbort)
        HttpAbort();
}

void tcancelobj::InstallOn(EngineProgress& progress, void (tcancelobj::*handler)())
{
    // The Cancel button then reaches the transport at once, even while a socket call blocks;
    // without a window the progress's own cancel is seen between blocks.
    const HWND window = progress.Window();
    // The handler is set on the current progress window, so it is installed only when that window
    // belongs to the given progress. Otherwise installedOn_ is left as it was.
    if (window == 0 || CurrentProgressWindow == nullptr || CurrentProgressWindow->Handle() != window)
        return;
    // The handler is a member pointer, so the caller picks what Cancel stops: one connection,
    // both, or the HTTP request.
    ProgressSetCancelHandler([this, handler](TObject*) { (this->*handler)(); });
    installedOn_ = window;
}

// ---- the slot table ----

TProtoFtp* GetSlotConnection(int n)
{
    Slot* slot = UsedSlot(n);
    return slot != nullptr ? slot->transport.get() : nullptr;
}

bool CreateSlotConnection(int n, HWND owner, bool httpProxy, bool cable)
{
    if (n < 0 || n >= SlotCount)
        return false;
    // Cable wins when both flags are set.
    const TransportKind kind = cable ? TransportKind::Cable : httpProxy ? TransportKind::HttpProxy : TransportKind::Ftp;
    std::unique_ptr<TProtoFtp> transport = CreateTransport(kind);
    // The new transport is made before the old one is freed, so a failure here leaves the slot's
    // existing connection untouched.
    if (!transport)
        return false;
    FreeSlotConnection(n);
    Slot& slot = Slots()[static_cast<std::size_t>(n)];
    slot.transport = std::move(transport);
    slot.kind = kind;
    slot.transport->ConnectionNumber = static_cast<std::int16_t>(n);
    slot.trans = std::make_unique<ttransobj>(owner);
    slot.trans->Bind(*slot.transport);
    return true;
}

void FreeSlotConnection(int n)
{
    if (n < 0 || n >= SlotCount)
        return;
    // Drops the display name and kind along with the connection. Pointers obtained earlier from
    // GetSlotConnection or GetSlotTransObj are invalid afterwards. Disconnect is not called here.
    Slots()[static_cast<std::size_t>(n)] = Slot{};
}

bool IsSlotConnected(int n) { return GetSlotConnection(n) != nullptr && GetSlotConnection(n)->Connected(); }
bool IsSlotBusy(int n) { return GetSlotConnection(n) != nullptr && GetSlotConnection(n)->Busy(); }
bool IsSlotAborted(int n) { return GetSlotConnection(n) != nullptr && GetSlotConnection(n)->Aborted(); }

void AbortSlot(int n)
{
    if (TProtoFtp* t = GetSlotConnection(n))
        t->Abort();
}

void SetSlotTextExtensions(int n, const char* masks)
{
    if (TProtoFtp* t = GetSlotConnection(n))
        t->SetTextExtensions(masks != nullptr ? masks : "");
}

void SetSlotShowHidden(int n, bool flag)
{
    if (TProtoFtp* t = GetSlotConnection(n))
        t->SetShowHiddenFiles(flag);
}

std::string GetSlotDir(int n)
{
    TProtoFtp* t = GetSlotConnection(n);
    return t != nullptr ? t->GetDirectory() : std::string();
}

std::string GetSlotHostNameStr(int n)
{
    TProtoFtp* t = GetSlotConnection(n);
    return t != nullptr ? t->hostname : std::string();
}

std::string GetSlotUserNameStr(int n)
{
    TProtoFtp* t = GetSlotConnection(n);
    // An anonymous login gives an empty name, just like an unused slot, so callers cannot tell the
    // two apart by this result.
    return t != nullptr && !IsAnonymous(t->username) ? t->username : std::string();
}

std::string GetSlotPasswordStr(int n)
{
    TProtoFtp* t = GetSlotConnection(n);
    return t != nullptr && !IsAnonymous(t->username) ? t->password : std::string();
}

std::string GetSlotDisplayNameStr(int n)
{
    Slot* slot = UsedSlot(n);
    if (slot == nullptr)
        return {};
    // A name set with SetSlotDisplayName wins; otherwise it is user@host, or the host alone for an
    // anonymous or empty user.
    if (slot->displayName)
        return *slot->displayName;
    const TProtoFtp& t = *slot->transport;
    return IsAnonymous(t.username) || t.username.empty() ? t.hostname : t.username + "@" + t.hostname;
}

// The buffer forms of the slot's texts: the string form's text, cut to size - 1 characters.
void GetSlotDirPChar(int n, char* buffer, std::size_t size) { CopyOut(GetSlotDir(n), buffer, size); }
void GetSlotHostName(int n, char* buffer, std::size_t size) { CopyOut(GetSlotHostNameStr(n), buffer, size); }
void GetSlotUserName(int n, char* buffer, std::size_t size) { CopyOut(GetSlotUserNameStr(n), buffer, size); }
void GetSlotPassword(int n, char* buffer, std::size_t size) { CopyOut(GetSlotPasswordStr(n), buffer, size); }
void GetSlotDisplayName(int n, char* buffer, std::size_t size) { CopyOut(GetSlotDisplayNameStr(n), buffer, size); }

const void* SlotConnectionPtr(int n) { return GetSlotConnection(n); }

void SetSlotDisplayName(int n, const std::string& name)
{
    // An empty name removes the stored one, which brings back the name derived from user and host.
    if (Slot* slot = UsedSlot(n))
        slot->displayName = name.empty() ? std::nullopt : std::optional<std::string>(name);
}

void SlotUrlScheme(int n, char* buffer, std::size_t size)
{
    CopyOut(IsLptSlot(n) ? "port://" : "ftp://", buffer, size);
}

void GetSlotUrlScheme(int n, char* buffer, std::size_t size)
{
    if (UsedSlot(n) == nullptr)
        CopyOut("", buffer, size);
    else
        SlotUrlScheme(n, buffer, size);
}

std::int16_t ReadSlotFirewallNr(int n)
{
    TProtoFtp* t = GetSlotConnection(n);
    return t != nullptr ? t->FirewallNr : 0;
}

std::int16_t GetSlotFirewallNr(int n) { return ReadSlotFirewallNr(n); }

bool SameHostSlots(int a, int b)
{
    // Both slots must be in use, or two empty ones would match by their empty host names. The
    // comparison is exact, including case, and ignores the user.
    return GetSlotConnection(a) != nullptr && GetSlotConnection(b) != nullptr &&
           GetSlotHostNameStr(a) == GetSlotHostNameStr(b);
}

bool IsHttpProxySlot(int n)
{
    Slot* slot = UsedSlot(n);
    return slot != nullptr && slot->kind == TransportKind::HttpProxy;
}

bool IsLptSlot(int n)
{
    Slot* slot = UsedSlot(n);
    return slot != nullptr && slot->kind == TransportKind::Cable;
}

void InvalidateSlotDirCache(int n)
{
    // Only the listing of the current directory is invalidated.
    if (TProtoFtp* t = GetSlotConnection(n))
        t->InvalidateDir(t->GetDirectory());
}

bool GetSlotListingFile(int n, const std::string& remoteDir, char* buffer, std::size_t size)
{
    TProtoFtp* t = GetSlotConnection(n);
    std::string file;
    if (t == nullptr || !t->FindCachedListing(remoteDir, file)) {
        // The buffer is emptied on failure too, so the caller never reads an old name from it.
        CopyOut("", buffer, size);
        return false;
    }
    CopyOut(file, buffer, size);
    return true;
}

void ResetSlotServerType(int n)
{
    TProtoFtp* t = GetSlotConnection(n);
    if (t == nullptr)
        return;
    const std::string name = t->GetServerTypeName();
    const std::string asked = name.empty() ? std::string("$$def") : std::string("\x01") + name;
    t->SetServerType(asked.c_str(), "");
}

bool SlotHasKeepAlive(int n)
{
    Slot* slot = UsedSlot(n);
    // Proxy and cable slots report false, matching SendSlotKeepAlive, which does nothing for them.
    return slot != nullptr && slot->kind == TransportKind::Ftp && !slot->transport->GetKeepAliveString().empty();
}

void SendSlotKeepAlive(int n)
{
    Slot* slot = UsedSlot(n);
    if (slot != nullptr && slot->kind == TransportKind::Ftp)
        slot->transport->SendKeepAlive();
}

WORD OpenSlotMask()
{
    // Bit n stands for slot n: with slots 0 and 3 open the result is 1 + 8 = 9. A WORD has 16
    // bits, so SlotCount must not exceed 16.
    WORD mask = 0;
    for (int n = 0; n < SlotCount; ++n)
        if (UsedSlot(n) != nullptr)
            mask = static_cast<WORD>(mask | (1u << n));
    return mask;
}

ttransobj* GetSlotTransObj(int n)
{
    Slot* slot = UsedSlot(n);
    return slot != nullptr ? slot->trans.get() : nullptr;
}

// ---- requests and messages ----

bool AskRequestString(HWND, RequestKind RS, std::string& text, std::size_t maxLength, RequestAutoFlags& AutoFlags,
                      bool)
{
    // The questions go to the engine questions, whose dialogs open over the progress window of
    // the running operation when there is one.
    std::string answer = text;
    // The dialogs work on a copy, so after a no the caller's text is unchanged, though AutoFlags
    // may have been updated.
    bool yes = false;
    switch (RS) {
    case RequestKind::TargetExists:
    case RequestKind::TargetExistsResume:
    case RequestKind::ExistsOtherCase:
    case RequestKind::ResumeAborted:
        yes = AskExistingTarget(RS, answer, maxLength, AutoFlags);
        break;
    default: {
        TextQuestion q;
        q.caption = kCaption;
        q.beep = true;
        q.maxLength = static_cast<int>(maxLength);
        switch (RS) {
        case RequestKind::Password: q.prompt = "Password:"; q.masked = true; break;
        case RequestKind::FirewallPassword: q.prompt = "Password: (Firewall)"; q.masked = true; break;
        case RequestKind::UserName: q.prompt = "User name:"; break;
        case RequestKind::Account: q.prompt = "Account:"; break;
        case RequestKind::CannotCreate: q.prompt = "Cannot create file, change name:"; break;
        case RequestKind::FirewallUserName: q.prompt = "User name: (Firewall)"; break;
        case RequestKind::Url: q.prompt = "URL:"; break;
        case RequestKind::TargetPath:
            q.prompt = "Target path:";
            q.caption.clear();
            q.folderTree = true;
            break;
        default: break;
        }
        yes = TheEngineQuestions().AskText(q, answer);
        break;
    }
    }
    // Cut again here, so the limit holds whatever the dialog returned.
    if (yes)
        text = answer.substr(0, maxLength);
    return yes;
}

int ShowConnectError(HWND owner, int code)
{
    const std::string text = ConnectResultText(code);
    // A code without a text is passed over silently. The code is returned unchanged either way, so
    // a caller can report and return in one expression.
    if (!text.empty()) {
        Notice n;
        n.text = text;
        n.caption = kCaption;
        n.icon = NoticeIcon::Warning;
        (void)owner;
        TheEngineQuestions().Report(n);
    }
    return code;
}

std::string ConnectionSettingsFile() { return "kcx_ftp.ini"; }

namespace {

std::string ReadLogName(int which)
{
    std::string name = ReadGeneral(which == 0 ? "LogFile" : "LogFile2", "");
    if (name.empty())
        return name;
    if (name.find('\\') == std::string::npos) {
        // A bare name lies in the temporary folder.
        const auto temp = kvhost::WindowsPathOf(kvhost::TempDirectoryHost());
        // Without a temporary folder a bare name has no place, and the empty result switches this
        // log off.
        if (!temp)
            return {};
        name = *temp + (temp->back() == '\\' ? "" : "\\") + name;
    }
    char buffer[1024] = {};
    // The zeroed buffer and the limit of one byte less keep the name terminated even when it is
    // cut.
    std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
    ExpandEnvironmentVars(buffer, sizeof buffer);
    // The name keeps its long form: its 8.3 alias would make a new file under the alias's name.
    name = buffer;
    // A path of 260 characters or more after expansion is refused, which also leaves the log off.
    return name.size() < 260 ? name : std::string();
}

void AppendLogLine(int which, const std::string& line)
{
    auto& names = LogNames();
    // An entry without a value has not been read yet, while an empty name means the log is off.
    // The settings are therefore read once, not for each line.
    if (!names[static_cast<std::size_t>(which)])
        names[static_cast<std::size_t>(which)] = ReadLogName(which);
    std::string& name = *names[static_cast<std::size_t>(which)];
    if (name.empty())
        return;
    // The file is opened and closed for every line, so it is not held between lines and what was
    // written stays if the program stops.
    FsHandle file = FsOpen(name.c_str(), fmOpenWrite);
    // An existing file is continued at its end; only when it cannot be opened is a new one
    // created.
    if (LastFileError == 0)
        FsSeek64(file, 0, 2);
    else
        file = FsCreate(name.c_str(), 0);
    if (LastFileError != 0) {
        name.clear();  // off until the names are read again
        return;
    }
    const std::string text = line + "\r\n";
    const DWORD written = FsWriteLong(file, text.data(), static_cast<DWORD>(text.size()));
    FsClose(file);
    // A short write, as on a full disk, turns the log off like a failed open does.
    if (written != text.size())
        name.clear();
}

}  // namespace

void WriteFtpLog(const std::string& line, std::int16_t msgtype)
{
    const std::string text = MaskSecrets(line);
    AppendLogLine(0, text);
    // The first log receives every line, the second all but the dialogue lines.
    if (msgtype != LogDialogue)
        AppendLogLine(1, text);
}

// The next line to be logged reads the settings again, so a changed name takes effect and a log
// switched off by an error gets another try.
void FreeFtpLogNames() { LogNames() = {}; }

void EditAsciiExtensions(HWND)
{
    std::string masks = ReadGeneral("ASCII", kDefaultAscii);
    TextQuestion q;
    q.caption = kCaption;
    q.prompt = "Transfer the following files in ASCII mode";
    q.maxLength = 511;
    // Refusing the dialog leaves both the settings and the open connections as they were.
    if (!TheEngineQuestions().AskText(q, masks))
        return;
    WritePrivateProfileString("General", "ASCII", masks.c_str(), ConnectionSettingsFile().c_str());
    // Open connections take the new list at once; unused slots are skipped inside the call.
    for (int n = 0; n < SlotCount; ++n)
        SetSlotTextExtensions(n, masks.c_str());
}

void ChooseAsciiExtensions(HWND owner) { EditAsciiExtensions(owner); }

void LoadAsciiExtensions(int n) { SetSlotTextExtensions(n, ReadGeneral("ASCII", kDefaultAscii).c_str()); }

// ---- the unit ----

void InitFtpSessionUnit()
{
    ResetFtpSessionUnit();
    AddExitProc(&FtpSessionExitProc);
}

void FtpSessionExitProc()
{
    for (int n = 0; n < SlotCount; ++n)
        if (TProtoFtp* t = GetSlotConnection(n)) {
            // Disconnect comes before the slot is freed, while the object that receives the
            // transport's callbacks still exists.
            t->Disconnect();
            FreeSlotConnection(n);
        }
    FreeFtpLogNames();
}
