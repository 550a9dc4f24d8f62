#include "remote/urlget.h"

#include <vector>

#include "foundation/placehistory.h"
#include "platform/host/globalreset.h"
#include "foundation/enginequestions.h"
#include "foundation/extmsg.h"
#include "foundation/startup.h"
#include "foundation/fileio.h"
#include "foundation/inputdlg.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/startconfig.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "remote/ftpini.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/httpget.h"
#include "remote/sessionop.h"
#include "remote/urlname.h"

// ---- state ----

namespace {

THttpClientFactory clientFactory;

constexpr int kDone = 0, kAborted = 13, kInterrupted = 14, kAuthorization = 17, kAccessDenied = 18,
              kRepeat = 20, kProxyAuthorization = 23, kShort = 24, kNoWinsock = 7, kNameInvalid = 22;
constexpr int kRetryWaitMs = 5000;

std::string FirewallKey(const char* key, int proxy)
{
    return proxy >= 2 ? key + std::to_string(proxy) : std::string(key);
}

std::string FirewallSetting(const char* key, int proxy)
{
    char buffer[256] = {0};
    GetPrivateProfileString("firewall", FirewallKey(key, proxy).c_str(), "", buffer, sizeof buffer,
                            ConnectionSettingsFile().c_str());
    return buffer;
}

// The proxy of set n: httphost, or for set 1 the FTP proxy's host with port 8080.
void LoadHttpProxy(THttpDownload& client, int proxy)
{
    if (proxy < 1)
        return;
    client.proxyHost = FirewallSetting("httphost", proxy);
    if (client.proxyHost.empty() && proxy == 1) {
        client.proxyHost = FirewallSetting("host", 1);
        if (const std::size_t colon = client.proxyHost.rfind(':'); colon != std::string::npos)
            client.proxyHost = client.proxyHost.substr(0, colon + 1) + "8080";
    }
    if (client.proxyHost.empty())
        return;
    client.proxyUser = FirewallSetting("httpuser", proxy);
    // The proxy box stores the password scrambled.
    client.proxyPassword = FirewallSetting("httppass", proxy);
    UnscramblePassword(client.proxyPassword);
}

std::uint64_t LocalSize(const std::string& path)
{
    const FsHandle h = FsOpen(path.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return 0;
    const std::int64_t size = FsFileSize64(h);
    FsClose(h);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

bool LocalExists(const std::string& path) { return FsPathKind(path.c_str()) == 1; }

// Asks for credentials after a 401 or 407; false when either question was cancelled.
bool AskCredentials(THttpDownload& client, bool proxy)
{
    RequestAutoFlags flags = 0;
    std::string& user = proxy ? client.proxyUser : client.user;
    std::string& password = proxy ? client.proxyPassword : client.password;
    return AskRequestString(0, proxy ? RequestKind::FirewallUserName : RequestKind::UserName, user, 255, flags, true) &&
           AskRequestString(0, proxy ? RequestKind::FirewallPassword : RequestKind::Password, password, 255, flags, true);
}

// One attempt: up to five requests, credentials asked between them.
int Attempt(THttpDownload& client)
{
    int result = kInterrupted;
    for (int request = 0; request < 5; ++request) {
        result = client.Download();
        if (result == kAuthorization || result == kProxyAuthorization) {
            if (!AskCredentials(client, result == kProxyAuthorization))
                return kAccessDenied;
            continue;
        }
        if (result != kRepeat)
            break;
    }
    client.resume = true;
    return result;
}

// Where a name without a folder goes: the active panel's folder when it is local, else the
// other panel's when that one is local, else the default drive's root.
std::string LocalFolder()
{
    for (PanelSide side : {ActivePanel, OtherSide(ActivePanel)})
        if (!PanelIsRemote(side)) {
            std::string dir = GetPanelDir(side);
            if (!dir.empty() && dir.back() != '\\')
                dir += '\\';
            return dir;
        }
    return DefaultDriveRoot;
}

}  // namespace

void SetHttpClientFactory(THttpClientFactory factory) { clientFactory = std::move(factory); }

namespace {
void ResetHttpClientFactory() { clientFactory = nullptr; }
const kvhost::GlobalReset kResetClientFactory(kvhost::ResetStage::Subsystem, &ResetHttpClientFactory);
}  // namespace

// ---- reports ----

void ReportHttpError(HWND owner, int result, const std::string& text, bool showBox)
{
    if (result == kDone)
        return;
    std::string line = HttpErrorText(result, text).substr(0, 511);
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, WM_FTPLOGLINE, LogWarning, reinterpret_cast<LPARAM>(line.c_str()));
    if (showBox) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(owner, line.c_str(), "Http", MB_OK | MB_ICONEXCLAMATION);
    }
}

// ---- the download ----

namespace {

// The local file exists already: the run asks whether to overwrite it (it is set aside under a
// backup name until the download is through), to resume it, or to stop (false).
bool SettleExistingLocal(EngineRun& run, const std::string& local, bool& resume, std::string& backup)
{
    const int r = run.Questions().AskChoice({"Local file already exists!", "Download", "Overwrite;Resume\tAbort"});
    if (r == 1) {
        resume = true;
    } else if (r == 0) {
        backup = BackupNameFor(local, LocalExists);
        FsSetAttr(local.c_str(), 0x20);
        FsDeleteFile(backup.c_str(), false);
        FsRename(local.c_str(), backup.c_str());
    } else {
        return false;
    }
    return true;
}

}  // namespace

int DownloadUrl(HWND owner, const std::string& url, int proxy)
{
    const UrlParts parts = SplitUrl(url);
    const std::string what = parts.host + parts.path;
    std::string local = UrlLocalName(url);
    if (local.empty()) {
        ReportHttpError(owner, kNameInvalid, what, true);
        return 5;
    }
    local = LocalFolder() + local;
    if (InputLineDialogTree(owner, "http", "Local filename:", local, 259) != IDOK)
        return 5;
    if (local.find('\\') == std::string::npos)
        local = LocalFolder() + local;
    // The name the user confirmed still passes the gate: a typed path may go anywhere the user
    // wants, but not through a link or past 259 characters.
    const std::size_t slash = local.find_last_of('\\');
    if (JoinRemoteName(local.substr(0, slash), local.substr(slash + 1)).empty()) {
        ReportHttpError(owner, kNameInvalid, local, true);
        return 5;
    }
    bool resume = false;
    std::string backup;
    EngineRun run;
    if (LocalExists(local) && !SettleExistingLocal(run, local, resume, backup))
        return 6;
    std::unique_ptr<THttpDownload> client = clientFactory ? clientFactory() : MakeHttpDownload();
    int result = kNoWinsock;
    if (client) {
        client->host = parts.host;
        client->user = parts.user;
        client->password = parts.password;
        client->remoteName = parts.path;
        client->localName = local;
        client->resume = resume;
        LoadHttpProxy(*client, proxy);
        ProgressWindowOnDemand progress(owner, 1);
        EngineProgress* previous = SessionProgressWnd;
        SessionProgressWnd = &progress;
        progress.ShowAction("Download");
        ttransobj trans(owner);
        trans.ProgressWindow = &progress;
        client->onStatus = [&trans](const std::string& line, std::int16_t kind) { trans.HttpStatusMessage(nullptr, line, kind); };
        client->onProgress = [&trans](std::int16_t& percent) { trans.HttpProgressMessage(nullptr, percent); };
        // The progress window's Cancel reaches the client at once, even in a blocking call.
        tcancelobj cancel;
        cancel.HttpAbort = [&client] { client->Abort(); };
        cancel.InstallOn(progress, &tcancelobj::AbortHttp);
        std::uint64_t lastSize = LocalSize(local);
        bool firstTry = true;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A server that keeps dropping gets a pause before every try after the first.
            if (!firstTry && !TProtoFtp::WaitPumping(kRetryWaitMs, [&progress] { return progress.Cancelled(); })) {
                result = kAborted;
                break;
            }
            firstTry = false;
            progress.ShowNames(what, local);
            result = Attempt(*client);
            if (result != kInterrupted && result != kShort)
                break;
            const std::uint64_t size = LocalSize(local);
            if (size > lastSize)
                attempt = -1;
            else if (result == kShort)
                break;
            lastSize = size;
        }
        SessionProgressWnd = previous;
    }
    if (result == kDone) {
        if (!backup.empty())
            FsDeleteFile(backup.c_str(), false);
        if (GetActiveWindow() != owner)
            MessageBeep(0);
        if (const HWND main = MainFormPortWindow(); main != 0)
            PostMessage(main, WM_REREADPANELS, RereadBoth, 0);
        return 2;
    }
    ReportHttpError(owner, result, what, true);
    // The client writes through the download rule: a failed download left nothing under the
    // name, so the old file gets it back.
    if (!backup.empty() && !LocalExists(local))
        FsRename(backup.c_str(), local.c_str());
    return result == kAborted || result == 6 ? 6 : 5;
}
