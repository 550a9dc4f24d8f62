/*
 * Opens, reuses and closes connections in the slots 0 to 9 and shows them in the panels.
 * OpenConnectionInPanel picks a free slot and hands it to ConnectUrl, QuickConnect or
 * ConnectStoredSession, which create the slot's transport, fill it from the URL or the settings
 * file and connect through ConnectWithLog. On success the side gets a path made of the slot digit,
 * a colon and the remote directory; on failure OpenConnectionInPanel frees the slot. Closing runs
 * the other way: disconnect, return the sides to their local directories, then free the slot.
 */
#include "remote/ftpconnect.h"

#include <array>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "foundation/placehistory.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/layoutcfg.h"
#include "foundation/logwin.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "remote/ftpcmds.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"
#include "remote/httpget.h"
#include "remote/remotepanel.h"
#include "remote/quickconnect.h"
#include "remote/servertypes.h"
#include "remote/sessiondlg.h"
#include "remote/sessionop.h"
#include "remote/urlget.h"

// ---- state ----

bool ShowHiddenFiles = false;

namespace {

// The slots of quick connections (no stored session behind them): closing one offers to save it.
std::array<bool, SlotCount> unnamedSlots{};

bool StartsNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && StrLCompNoCase(text.c_str(), prefix, static_cast<int>(n)) == 0;
}

int SettingInt(const char* section, const char* key, int fallback)
{
    // The cast brings a fallback of -1 back out of the unsigned result; the firewall methods rely
    // on that to mark a missing key.
    return static_cast<int>(GetPrivateProfileInt(section, key, fallback, ConnectionSettingsFile().c_str()));
}

std::string SettingText(const char* section, const char* key)
{
    // Values longer than 255 characters are cut, and a missing key reads as empty text.
    char buffer[256] = {0};
    GetPrivateProfileString(section, key, "", buffer, sizeof buffer, ConnectionSettingsFile().c_str());
    return buffer;
}

// The "Connect" log window for the time of a connect, its Abort button on the transport.
class TConnectLog : public TLogAbortTarget {
public:
    // The log keeps a reference to the transport, so the slot must not be freed while the log
    // lives. Without show no window is opened and Window falls back to the owner.
    TConnectLog(HWND owner, TProtoFtp& transport, bool show) : transport_(transport)
    {
        if (show)
            window_ = OpenProgressLog(owner, true, this, "Connect");
    }
    ~TConnectLog() override
    {
        if (window_ != 0)
            CloseProgressLog();
    }
    // A copy would close the one progress log a second time from its destructor.
    TConnectLog(const TConnectLog&) = delete;
    TConnectLog& operator=(const TConnectLog&) = delete;
    void Abort() override { transport_.Abort(); }
    HWND Window(HWND owner) const { return window_ != 0 ? window_ : owner; }

private:
    TProtoFtp& transport_;
    HWND window_ = 0;
};

// Connects the slot's transport; true when connected (the error was shown otherwise).
bool ConnectWithLog(HWND owner, int slot, bool showLog)
{
    // The slot must already hold a connection: the pointer is used without a test. Retries and
    // delay are read at every connect, so a changed setting counts from the next one.
    TProtoFtp* t = GetSlotConnection(slot);
    t->ConnectRetries = static_cast<std::int16_t>(SettingInt("General", "ConnectRetries", 10));
    t->WaitDelay = SettingInt("General", "WaitDelay", 5);
    TConnectLog log(owner, *t, showLog);
    const int code = t->Connect(false);
    // The log is still open here and owns the error box; it closes when the function returns. Code
    // 0 is success.
    ShowConnectError(log.Window(owner), code);
    return code == 0;
}

// After a successful connect: the remote path, then its directory with the file as focus name.
void EnterUrlPath(TProtoFtp* t, std::string path, std::string& focusName)
{
    // "/pub/a.txt" is tried as a directory first. If that fails, "/pub" is entered and "a.txt"
    // becomes the focus name. If that fails too, the second round tries "pub/a.txt" and "pub",
    // relative to the login directory. When nothing fits, the connection stays open where it is
    // and no error is reported.
    for (int round = 0; round < 2 && !path.empty(); ++round) {
        t->SetDirectory(path);
        if (t->Success())
            return;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            // A file directly under the root would leave an empty directory name, so "/" is named
            // outright.
            t->SetDirectory(slash == 0 ? std::string("/") : path.substr(0, slash));
            if (t->Success()) {
                focusName = path.substr(slash + 1);
                return;
            }
        }
        // A path that was relative from the start has no other reading left to try.
        if (path[0] != '/')
            return;
        path.erase(0, 1);
    }
}

}  // namespace

void ResetConnectState()
{
    ShowHiddenFiles = false;
    unnamedSlots = {};
}

// ---- names ----

std::string UrlDisplayName(const std::string& url)
{
    std::string shown = url;
    StripUrlPassword(shown);
    return shown;
}

// Turns "2:/pub" into the slot's scheme, user, host and "/pub"; the password is left out, and a
// path that is no connection comes back unchanged. Nothing is put between scheme and user, so the
// scheme text has to bring its own separator.
std::string ConnectionUrlOfPath(const std::string& path)
{
    if (!IsConnectionPath(path.c_str()))
        return path;
    const int slot = path[0] - '0';
    const std::string user = GetSlotUserNameStr(slot);
    char scheme[16] = {0};
    GetSlotUrlScheme(slot, scheme, sizeof scheme);
    std::string url = scheme;
    if (!user.empty())
        url += user + "@";
    url += GetSlotHostNameStr(slot);
    std::string dir = path.substr(2);
    // "2:" and a relative directory both need the slash, or the directory would run into the host
    // name.
    if (dir.empty() || dir[0] != '/')
        url += '/';
    return url + dir;
}

// Writes the form that SplitProxyPrefix reads back: with proxy set 2 it is a blank, "2", a blank
// and the URL. Without a proxy set the URL stands alone. It ends in a slash either way.
std::string ConnectionHistoryTextOfPath(const std::string& path)
{
    if (!IsConnectionPath(path.c_str()))
        return path;
    std::string url = ConnectionUrlOfPath(path);
    if (url.back() != '/')
        url += '/';
    const int proxy = GetSlotFirewallNr(path[0] - '0');
    return proxy > 0 ? " " + std::to_string(proxy) + " " + url : url;
}

// ---- slots ----

int FindFreeSlot()
{
    // The lowest free number wins; -1 means all ten are taken.
    for (int n = 0; n < 10; ++n)
        if (GetSlotConnection(n) == nullptr)
            return n;
    return -1;
}

void RefreshIfDisconnected(HWND owner, int slot)
{
    // Posted rather than sent, so the panels reread after the current message has been dealt with.
    if (!IsSlotConnected(slot))
        PostMessage(MainFormPortWindow() != 0 ? MainFormPortWindow() : owner, WM_REREADPANELS, 11, 0);
}

// ---- connecting ----

bool ConnectUrl(HWND owner, int slot, const std::string& url, bool allowAnonymous, int proxy,
                std::string& focusName, bool showHidden)
{
    // A slot in use is refused rather than replaced; the caller picks an empty one with
    // FindFreeSlot.
    if (slot < 0 || GetSlotConnection(slot) != nullptr)
        return false;
    const bool cable = StartsNoCase(url, "PORT://");
    if (cable) {
        // Checked before the slot is created, so a second cable connection is refused without
        // anything to undo.
        for (int n = 0; n < 10; ++n) {
            if (IsLptSlot(n)) {
                MessageBeep(MB_ICONHAND);
                return false;
            }
        }
    }
    if (!CreateSlotConnection(slot, owner, IsHttpProxyMethod(proxy), cable))
        return false;
    LoadAsciiExtensions(slot);
    SetSlotShowHidden(slot, showHidden);
    const UrlParts parts = SplitUrl(url);
    // UrlDecode works in place on a terminated buffer, so the path is copied into one and its
    // decoded form is read from there after the connect.
    std::vector<char> path(parts.path.begin(), parts.path.end());
    path.push_back('\0');
    UrlDecode(path.data());
    TProtoFtp* t = GetSlotConnection(slot);
    t->username = parts.user;
    t->password = parts.password;
    t->hostname = parts.host;
    // The anonymous login applies only when the URL names neither user nor password. Its password
    // is the e-mail address from the settings, asked for once and then stored; if the box is
    // cancelled, the connect goes on with an empty password.
    if (parts.user.empty() && allowAnonymous && !cable && parts.password.empty()) {
        t->username = "anonymous";
        t->password = SettingText("General", "e-mail");
        if (t->password.empty()) {
            std::string mail;
            if (InputLineDialogPlain(owner, "ftp", "Your e-mail address as password:", mail, 255) == IDOK) {
                WritePrivateProfileString("General", "e-mail", mail.c_str(), ConnectionSettingsFile().c_str());
                t->password = mail;
            }
        }
    }
    t->PassiveMode = SettingInt("default", "pasvmode", 0) != 0;
    // The transport has to be complete, proxy set included, before ConnectWithLog uses it.
    LoadFirewallSettings(proxy, *t);
    // The slot stays created after a failed connect; freeing it is up to the caller.
    if (!ConnectWithLog(owner, slot, true))
        return false;
    AskServerType = true;
    if (!IsHttpProxySlot(slot))
        EnterUrlPath(t, path.data(), focusName);
    return true;
}

// The address, if given, is only the starting text of the box; the user can change it, the
// anonymous choice and the proxy set before anything connects.
bool QuickConnect(HWND owner, int slot, const std::string* url, std::string& focusName, bool showHidden)
{
    if (slot < 0 || GetSlotConnection(slot) != nullptr)
        return false;
    std::string text = url != nullptr ? *url : std::string();
    bool anonymous = true;
    const int offered = SettingInt("firewall", "default", 0);
    int proxy = offered;
    if (ShowQuickConnectDialog(owner, anonymous, proxy, text, 255) != 1 || text.empty())
        return false;
    // Addresses typed with backslashes are accepted as well.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // The proxy set chosen for a connection is the one the box offers next time.
    if ((proxy != offered && !StartsNoCase(text, "http:")) || proxy == 0)
        WriteFtpSetting("firewall", "default", proxy > 0 ? std::to_string(proxy) : std::string());
    // A web address is downloaded, not connected. False tells the caller that the slot holds no
    // connection, not that the download failed.
    if (StartsNoCase(text, "http:")) {
        DownloadUrl(owner, text, proxy);
        return false;
    }
    return ConnectUrl(owner, slot, text, anonymous, proxy, focusName, showHidden);
}

bool IsHttpProxyMethod(int proxy)
{
    if (proxy <= 0)
        return false;
    // The first proxy set has keys without a number: set 1 reads "Method", set 2 "Method2". A
    // missing key gives -1 and so no HTTP proxy.
    const std::string key = proxy == 1 ? std::string("Method") : "Method" + std::to_string(proxy);
    return SettingInt("firewall", key.c_str(), -1) == 5;
}

void LoadFirewallSettings(int proxy, TProtoFtp& t)
{
    // The number is stored even when no proxy is used, since the history text and ConnectSlotLike
    // read it back; the other firewall fields are then left as they are.
    t.FirewallNr = static_cast<std::int16_t>(proxy);
    if (proxy < 1)
        return;
    const std::string n = proxy == 1 ? std::string() : std::to_string(proxy);
    t.FirewallMode = static_cast<std::int16_t>(SettingInt("firewall", ("Method" + n).c_str(), -1));
    t.FirewallHost = SettingText("firewall", ("host" + n).c_str());
    t.FirewallUser = SettingText("firewall", ("username" + n).c_str());
    t.FirewallPass = SettingText("firewall", ("password" + n).c_str());
    // The settings file holds the password scrambled, so it is turned back in place before the
    // transport can use it.
    UnscramblePassword(t.FirewallPass);
}

namespace {

// The server type a session names, with its template lines from the settings file (up to the
// first missing one); an empty name leaves the listings to the built-in recognisers.
void ApplySessionServerType(TProtoFtp& t, const std::string& type)
{
    if (type.empty())
        return;
    // The type is named first with a null line, then its template lines follow one at a time in
    // file order.
    t.SetServerType(type.c_str(), nullptr);
    for (const std::string& line : ReadServerType(ConnectionSettingsFile(), type))
        t.SetServerType(type.c_str(), line.c_str());
}

}  // namespace

// The session name goes both ways: an empty one brings up the dialog, and the name chosen there
// returns to the caller, which uses it as the slot's display name.
bool ConnectStoredSession(HWND owner, int slot, std::string& sessionName, bool showHidden)
{
    if (slot < 0 || GetSlotConnection(slot) != nullptr)
        return false;
    if (sessionName.empty() && !ShowConnectDialog(owner, sessionName, 255))
        return false;
    TStoredSession session;
    // Everything that can fail without a connection is settled before the slot is created.
    if (!ReadStoredConnection(sessionName, session) || session.host.empty())
        return false;
    if (!CreateSlotConnection(slot, owner, IsHttpProxyMethod(session.proxy), false))
        return false;
    LoadAsciiExtensions(slot);
    SetSlotShowHidden(slot, showHidden);
    TProtoFtp* t = GetSlotConnection(slot);
    t->hostname = session.host;
    t->username = session.user;
    t->password = session.password;
    // The directory is set before connecting here, whereas a URL's path is tried only after the
    // connect, in EnterUrlPath.
    t->SetDirectory(session.directory);
    t->InitCommands = session.initCommands;
    t->PassiveMode = session.passive;
    t->SetKeepAliveString(session.keepAlive);
    LoadFirewallSettings(session.proxy, *t);
    ApplySessionServerType(*t, session.serverType);
    return ConnectWithLog(owner, slot, true);
}

// With equal slots this is a reconnect on the settings the transport already has; otherwise the
// second slot, which must already be created, takes over those of the first.
bool ConnectSlotLike(HWND owner, int from, int to, bool showLog)
{
    TProtoFtp* a = GetSlotConnection(from);
    TProtoFtp* b = GetSlotConnection(to);
    if (a == nullptr || b == nullptr)
        return false;
    if (from != to) {
        b->hostname = a->hostname;
        b->username = a->username;
        b->password = a->password;
        b->PassiveMode = a->PassiveMode;
        b->InitCommands = a->InitCommands;
        b->SetKeepAliveString(a->GetKeepAliveString());
        // The proxy set is read again by its number instead of being copied field by field, so it
        // follows the current settings file.
        LoadFirewallSettings(a->FirewallNr, *b);
    }
    if (!ConnectWithLog(owner, to, showLog))
        return false;
    if (from != to)
        SetSlotDisplayName(to, GetSlotDisplayNameStr(from));
    return true;
}

// Gives 0 when still connected, 1 after a reconnect, -1 when the reconnect failed and -2 when the
// user declined. Callers test for below 0 to stop, or for exactly 1 to repeat a step.
int ReconnectIfLost(HWND owner, int slot)
{
    if (IsSlotConnected(slot))
        return 0;
    if (MessageBox(owner, "Connection lost, reconnect?", "ftp", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return -2;
    return ConnectSlotLike(owner, slot, slot, true) ? 1 : -1;
}

namespace {

// Where a connection lands in a side once it is connected.
void ShowNewConnection(HWND owner, int slot, PanelSide side, const std::string& focusName)
{
    TPanelState& p = PanelState[side & 1];
    // A tree view gives way to the view it would restore, or to the full view if that is the tree
    // again.
    if (p.ViewMode == vmTree)
        p.ViewMode = p.RestoreViewMode == vmTree ? vmFull : p.RestoreViewMode;
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, WM_REREADPANELS, RereadDriveBars, 0);
    p.ResultListMark = 0;
    // Must run before SetPanelPath overwrites the local path, because ReturnSidesToLocal goes back
    // to it. A side already on a connection keeps the local path it remembered earlier.
    if (!PanelIsRemote(side))
        RememberLocalPath(side);
    SetPanelPath(side, (std::string(1, static_cast<char>('0' + slot)) + ":" + GetSlotDir(slot)).c_str());
    if (!focusName.empty())
        PendingFocusName = focusName;
    PostRereadSide(side);
    // Does nothing if the timer already runs, so it can be called for each connection.
    StartKeepAliveTimer(owner);
}

// The blank, proxy number, blank form of a URL: the proxy set and the URL after it.
bool SplitProxyPrefix(const std::string& text, int& proxy, std::string& url)
{
    const std::size_t second = text.find(' ', 1);
    if (second == std::string::npos)
        return false;
    // The number has to be read before url is assigned: OpenConnectionInPanel passes the same
    // string as text and url.
    proxy = std::atoi(text.substr(1, second - 1).c_str());
    url = text.substr(second + 1);
    return true;
}

}  // namespace

bool OpenConnectionInPanel(HWND owner, bool fromStoredSession, const std::string* url,
                           const std::string* sessionName, PanelSide side)
{
    if (const int shown = PanelSlot(side); shown >= 0) {
        int decide = SettingInt("General", "AutoDisconnect", 0);
        // A setting of 1 closes the old connection and 2 keeps it, both without asking; other
        // values bring up the question. Keeping it still opens the new connection, in another
        // slot.
        int answer = decide == 1 ? IDYES : decide == 2 ? IDNO : 0;
        if (answer == 0) {
            const std::string text = "Do you want to close the connection to '" + GetSlotDisplayNameStr(shown) +
                                     "'?\n\nNOTE: You can have up to 10 connections open at the same time, and\n"
                                     "switch between them as if they were drives (numbered 0..9)!";
            answer = MessageBox(owner, text.c_str(), "ftp", MB_YESNOCANCEL | MB_ICONQUESTION);
        }
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            ClosePanelConnection(owner, side);
            if (const HWND main = MainFormPortWindow(); main != 0)
                SendMessage(main, WM_REREADPANELS, RereadDriveBars, 0);
        }
    }
    // Looked up after the closing above, so with ten connections open the slot just given up can
    // be used again.
    const int slot = FindFreeSlot();
    if (slot < 0)
        return false;
    std::string focusName, display, session;
    bool ok = false;
    if (url != nullptr) {
        int proxy = 0;
        std::string address = *url;
        if (!address.empty() && address[0] == ' ' && !SplitProxyPrefix(address, proxy, address))
            return false;
        display = UrlDisplayName(address);
        ok = StartsNoCase(address, "http:") ? QuickConnect(owner, slot, &address, focusName, ShowHiddenFiles)
                                            : ConnectUrl(owner, slot, address, true, proxy, focusName, ShowHiddenFiles);
    } else if (fromStoredSession) {
        // Without a name the session is empty, which makes ConnectStoredSession show its dialog.
        session = sessionName != nullptr ? *sessionName : std::string();
        ok = ConnectStoredSession(owner, slot, session, ShowHiddenFiles);
        display = session;
    } else {
        ok = QuickConnect(owner, slot, nullptr, focusName, ShowHiddenFiles);
        // The name also keeps a cable connection from counting as unnamed below, so closing it
        // does not offer to save a session.
        if (ok && IsLptSlot(slot))
            display = "PARPORT";
    }
    if (!ok) {
        // The connect functions may fail before or after creating the slot, and this one place
        // clears it for them.
        FreeSlotConnection(slot);
        return false;
    }
    SetSlotDisplayName(slot, display);
    // Written for every connection opened here, so a flag left by the slot's previous connection
    // does not carry over.
    unnamedSlots[slot] = !fromStoredSession && url == nullptr && display.empty();
    ShowNewConnection(owner, slot, side, focusName);
    return true;
}

bool OpenUrlInPanel(HWND owner, const std::string& url, PanelSide side)
{
    return OpenConnectionInPanel(owner, false, &url, nullptr, side);
}

bool OpenSessionInPanel(HWND owner, const std::string& sessionName, PanelSide side)
{
    return OpenConnectionInPanel(owner, true, nullptr, &sessionName, side);
}

bool FtpConnectCommand(HWND owner, bool fromStoredSession)
{
    // This bit of the interface restrictions turns the connect commands off before any dialog
    // appears.
    if ((RestrictInterface & 0x40) != 0)
        return false;
    const int openIn = SettingInt("General", "FtpOpenIn", 0);
    // A setting of 1 opens in the left panel and 2 in the right; otherwise the active one is used.
    // The focus follows only after the connection is open.
    const PanelSide side = openIn == 1 ? LeftPanel : openIn == 2 ? RightPanel : ActivePanel;
    if (!OpenConnectionInPanel(owner, fromStoredSession, nullptr, nullptr, side))
        return false;
    if (side != ActivePanel)
        FocusPanelList(side);
    return true;
}

int ReuseConnectionForUrl(HWND owner, const std::string& url, PanelSide side)
{
    // The proxy set in front (" 2 ftp://...") does not tell connections apart.
    std::string rest = url;
    int proxy = 0;
    if (!rest.empty() && rest[0] == ' ' && !SplitProxyPrefix(url, proxy, rest))
        return 1;
    for (const char* scheme : {"ftp://", "port://"})
        if (StartsNoCase(rest, scheme))
            rest.erase(0, std::strlen(scheme));
    std::string user;
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos) {
        user = rest.substr(0, at);
        rest.erase(0, at + 1);
    }
    const std::size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    // The history text ends in a slash, which is dropped here except for the root itself.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (int n = 0; n < 10; ++n) {
        // A connection shown on the other side is passed over, so the two panels do not pull one
        // slot between two folders. If that side is local its slot is negative and matches none.
        if (GetSlotConnection(n) == nullptr || n == PanelSlot(OtherSide(side)) ||
            CompareTextUpper(GetSlotHostNameStr(n).c_str(), host.c_str()) != 0 ||
            CompareTextUpper(GetSlotUserNameStr(n).c_str(), user.c_str()) != 0)
            continue;
        if (!IsSlotConnected(n)) {
            if (MessageBox(owner, "Connection lost, reconnect?", "ftp", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return -1;
            ConnectSlotLike(owner, n, n, true);
        }
        bool changed = ChangeSlotDir(n, path);
        // The same second reading as in EnterUrlPath: "/pub" may stand for "pub" below the login
        // directory.
        if (!changed && path[0] == '/' && IsSlotConnected(n))
            changed = ChangeSlotDir(n, path.substr(1));
        // The first matching slot decides; a folder it cannot enter leads to a new connection, not
        // to a look at later slots.
        if (!changed)
            return 1;
        std::string shown = std::string(1, static_cast<char>('0' + n)) + ":" + GetSlotDir(n);
        LoadRemotePanel(owner, shown, PanelState[side & 1].FilterText.c_str(), side, false);
        return 0;
    }
    return 1;
}

// ---- closing ----

bool DisconnectSlot(HWND owner, int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr)
        return false;
    // With no live connection there is nothing to disconnect, only a pending operation to abort,
    // and the result is false.
    if (!t->CheckConnected()) {
        t->Abort();
        return false;
    }
    const char* text = nullptr;
    switch (t->Disconnect()) {
    case 1: text = "Disconnect aborted!"; break;
    // A failed call matters to the user only if the connection is still up; otherwise no message
    // is shown, though the result is still false.
    case 2: text = t->Connected() ? "Disconnect call failed!" : nullptr; break;
    case 3: text = "Not connected!"; break;
    case 4: text = "Command in progress!"; break;
    default: return true;
    }
    if (text != nullptr)
        MessageBox(owner, text, "ftp", MB_OK | MB_ICONHAND);
    return false;
}

namespace {

// Every side that shows the slot goes back to its last local directory.
void ReturnSidesToLocal(int slot)
{
    // Both sides can show the same slot, so the loop does not stop at the first match.
    for (PanelSide side : {LeftPanel, RightPanel}) {
        if (PanelSlot(side) != slot)
            continue;
        char local[MAX_PATH];
        GetLastLocalPath(side, local);
        SetPanelPath(side, local);
        PostRereadSide(side);
    }
}

// An open connection stored as a session: the details form with what the connection uses.
int SaveSlotAsSession(HWND owner, int slot, const std::string& name)
{
    TProtoFtp* t = GetSlotConnection(slot);
    // The form is filled from the live transport, so a connection that has dropped cannot be
    // stored.
    if (t == nullptr || !t->CheckConnected())
        return -1;
    TSessionDetails details;
    details.session = name;
    details.host = t->hostname;
    details.user = t->username;
    details.password = t->password;
    details.directory = t->GetDirectory();
    details.localDirectory = std::string();
    details.initCommands = std::string();
    details.hostType = std::string(t->GetServerTypeName());
    details.passive = t->PassiveMode;
    details.firewall = -100;
    details.keepAlive = t->KeepAliveString();
    return ShowConnectionDetails(owner, details);
}

}  // namespace

bool CloseConnection(HWND owner, int slot)
{
    // The range test also protects the index into unnamedSlots below.
    if (slot < 0 || slot > 9 || GetSlotConnection(slot) == nullptr)
        return false;
    if (unnamedSlots[slot]) {
        const int answer = MessageBox(owner, "Current session not saved, save?", "ftp", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        // Closing goes on whatever the details form returns; only Cancel in the question keeps the
        // connection.
        if (answer == IDYES)
            SaveSlotAsSession(owner, slot, std::string());
    }
    if (IsSlotConnected(slot))
        DisconnectSlot(owner, slot);
    // The state is asked again instead of trusting DisconnectSlot's result, which is false even
    // when the connection is already gone. A connection that is still up keeps its slot and its
    // panels.
    if (IsSlotConnected(slot))
        return false;
    // The panels leave the slot before it is freed, so no panel path points at an empty slot.
    ReturnSidesToLocal(slot);
    FreeSlotConnection(slot);
    return true;
}

bool ClosePanelConnection(HWND owner, PanelSide side)
{
    const int slot = PanelSlot(side);
    return slot >= 0 && CloseConnection(owner, slot);
}

// Unlike CloseConnection this neither offers to save unnamed connections nor stops at one that
// will not disconnect: each slot is freed, and false only reports that a disconnect failed.
bool CloseAllConnections(HWND owner)
{
    bool all = true;
    for (int n = 0; n < 10; ++n) {
        if (GetSlotConnection(n) == nullptr)
            continue;
        if (IsSlotConnected(n) && !DisconnectSlot(owner, n))
            all = false;
        ReturnSidesToLocal(n);
        FreeSlotConnection(n);
    }
    return all;
}
