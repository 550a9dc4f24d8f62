/*
 * Connects the main window's connection commands and the panels' hooks to the numbered connection
 * slots. A command row calls its handler, which turns a panel side into a slot through PanelSlot
 * or passes the side on to the connect code, and creates the connection toolbar once something has
 * opened. The two register functions fill one shared services object with lambdas, through which
 * the panels and the foundation reach the slots. The keep-alive timer runs on a single flag:
 * StartKeepAliveTimer sets it, and the tick clears it when no slot needs the timer any more.
 */
#include "remote/ftpcmds.h"

#include <algorithm>
#include <cstdio>

#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/placehistory.h"
#include "foundation/extmsg.h"
#include "foundation/ftptoolbar.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/startconfig.h"
#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/lptport.h"
#include "remote/lptserver.h"
#include "remote/lpttrans.h"
#include "remote/remoteops.h"
#include "remote/remotepanel.h"
#include "remote/s2scopy.h"
#include "remote/tovinftp.h"
#include "remote/urlget.h"

// ---- state ----

namespace {

bool keepAliveRunning = false;

// One reset covers this unit, the connect state and the remote panel state, since only this
// function is handed to kReset here.
void ResetCommandState()
{
    keepAliveRunning = false;
    ResetConnectState();
    ResetRemotePanelState();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetCommandState);

HWND Main() { return MainFormPortWindow(); }

}  // namespace

// ---- panel-side queries ----

bool IsPanelBusy(PanelSide side)
{
    // PanelSlot is negative for a side without a connection, while 0 is a valid slot, so the test
    // has to be >= 0.
    const int slot = PanelSlot(side);
    return slot >= 0 && IsSlotBusy(slot);
}

bool IsPanelConnected(PanelSide side)
{
    const int slot = PanelSlot(side);
    return slot >= 0 && IsSlotConnected(slot);
}

void AbortPanelTransfer(PanelSide side)
{
    if (const int slot = PanelSlot(side); slot >= 0)
        AbortSlot(slot);
}

void ApplyShowHiddenFiles(HWND, bool flag)
{
    // Empty slots are skipped: a connection opened later is given the value of ShowHiddenFiles
    // when it is made.
    for (int n = 0; n < SlotCount; ++n)
        if (GetSlotConnection(n) != nullptr)
            SetSlotShowHidden(n, flag);
    if (PanelIsRemote(ActivePanel))
        PostRereadSide(ActivePanel);
}

// ---- keep-alive ----

void StartKeepAliveTimer(HWND owner)
{
    // Called after each new connection, so a second call has to do nothing while the timer runs.
    if (keepAliveRunning)
        return;
    keepAliveRunning = true;
    // The owner stands in only when there is no main window; KeepAliveTimerTick picks the window
    // the same way, because a timer is killed by window and id together.
    SetTimer(Main() != 0 ? Main() : owner, KeepAliveTimerId, KeepAliveTimerPeriod, nullptr);
    if (MainFormPort().timerState)
        MainFormPort().timerState(KeepAliveTimerId, true);
}

// The timer ends itself: nothing stops it when a connection closes, but the next tick, at most
// about five seconds later, finds no slot to serve and kills it.
void KeepAliveTimerTick(HWND owner)
{
    bool any = false;
    for (int n = 0; n < SlotCount; ++n) {
        // Proxied HTTP and cable slots get no keep-alive, nor do connections without a keep-alive
        // of their own; if only such slots are open, the timer stops.
        if (GetSlotConnection(n) == nullptr || IsHttpProxySlot(n) || IsLptSlot(n) || !SlotHasKeepAlive(n))
            continue;
        any = true;
        SendSlotKeepAlive(n);
    }
    if (!any) {
        keepAliveRunning = false;
        KillTimer(Main() != 0 ? Main() : owner, KeepAliveTimerId);
        if (MainFormPort().timerState)
            MainFormPort().timerState(KeepAliveTimerId, false);
    }
}

// ---- cable ----

bool CableLinkCommand(HWND owner, PanelSide side)
{
    // Only one cable connection may exist at a time, so an open cable slot refuses the client,
    // server and test roles alike.
    for (int n = 0; n < SlotCount; ++n) {
        if (IsLptSlot(n)) {
            MessageBeep(MB_ICONHAND);
            return false;
        }
    }
    std::string ports;
    ListLptPorts(ports);
    if (ports.empty()) {
        MessageBeep(MB_ICONHAND);
        return false;
    }
    const WORD role = ExtMessageBoxNoHelp(owner,
                                          "Should this machine be the client or the server?\nExplanation: One machine "
                                          "is the client and one the server.\nThe client is the machine on which you work.",
                                          "PORT", " &Client ; &Server ; &Test ; &Cancel ", 0);
    // The buttons count from 101: client 101, server 102, test 103. Cancel and everything else
    // leaves here.
    if (role < 101 || role > 103)
        return false;
    // With a single port there is no semicolon, find gives npos and substr takes the whole list.
    std::string port = ports.substr(0, ports.find(';'));
    if (ports.find(';') != std::string::npos) {
        const WORD pick = ExtMessageBoxNoHelp(owner, "Select the port on which the cable is connected!", "PORT",
                                              (ports + ";Cancel").c_str(), 0);
        // Button 101 is the first port. With "LPT1;LPT2", pick 102 gives index 1, start 5 and port
        // "LPT2". The added Cancel button is 103: index 2 runs past the last semicolon, start
        // becomes npos and the command ends. A pick below 101 becomes index 99 and ends the same
        // way.
        std::size_t index = pick >= 101 ? pick - 101u : 99u, start = 0;
        for (std::size_t i = 0; i < index && start != std::string::npos; ++i)
            start = ports.find(';', start) == std::string::npos ? std::string::npos : ports.find(';', start) + 1;
        if (start == std::string::npos || start >= ports.size())
            return false;
        port = ports.substr(start, ports.find(';', start) - start);
    }
    const std::string url = "port://" + port;
    // Only the client role opens a connection in the panel; server and test return false even
    // after running, so CableRow creates no toolbar for them.
    if (role == 101)
        return OpenUrlInPanel(owner, url, side);
    if (role == 103) {
        RunCableWithLog(owner, port, &TestLptCable);
        return false;
    }
    RunCableWithLog(owner, port, &RunLptServer);
    if (Main() != 0)
        PostMessage(Main(), WM_REREADPANELS, RereadBoth, 0);
    return false;
}

// ---- the rows ----

namespace {

// Serves two commands: CmFtpConnect connects from a stored session, the other one of the range
// through the quick connect box.
void ConnectRow(TKORVANE&, WORD command, LONG)
{
    if (FtpConnectCommand(MainFormPortWindow(), command == CmFtpConnect))
        CreateFtpToolbar();
}

// As the connection toolbar's Disconnect button.
void DisconnectRow(TKORVANE&, WORD, LONG)
{
    if (MainFormPort().disconnect)
        MainFormPort().disconnect();
}

void ShowHiddenRow(TKORVANE&, WORD, LONG)
{
    // The global is flipped first because new connections read it, then the open ones are brought
    // in line.
    ShowHiddenFiles = !ShowHiddenFiles;
    ApplyShowHiddenFiles(MainFormPortWindow(), ShowHiddenFiles);
}

void AbortRow(TKORVANE&, WORD, LONG) { AbortPanelTransfer(ActivePanel); }

void ResumeRow(TKORVANE&, WORD, LONG) { ResumeDownloadCommand(MainFormPortWindow()); }

void FocusModeRow(TKORVANE&, WORD, LONG)
{
    if (FtpToolbar.bar != nullptr && FtpToolbar.modeBox != nullptr)
        FtpToolbar.modeBox->SetFocus();
}

void CableRow(TKORVANE&, WORD, LONG)
{
    if (CableLinkCommand(MainFormPortWindow(), ActivePanel))
        CreateFtpToolbar();
}

// What the panels ask of the connections: a connection drive's listing, a slot's scheme and host,
// a busy connection, a cached listing marked old, a folder's URL and the transfers a drop starts.
void RegisterPanelServices()
{
    TConnectionServices& services = ConnectionServices();
    services.loadRemotePanel = [](HWND window, const char* path, PanelSide side, bool keep) {
        // The index is masked with 1 so that it stays within the two panel states.
        std::string text = path;
        return LoadRemotePanel(window, text, PanelState[side & 1].FilterText.c_str(), side, keep);
    };
    services.slotUrlScheme = [](int slot) {
        char scheme[16] = {0};
        GetSlotUrlScheme(slot, scheme, sizeof scheme);
        return std::string(scheme);
    };
    services.slotHostName = [](int slot) { return GetSlotHostNameStr(slot); };
    services.panelBusy = [](PanelSide side) { return IsPanelBusy(side); };
    services.invalidatePanelDirCache = [](PanelSide side) { InvalidatePanelDirCache(side); };
    services.connectionUrl = [](PanelSide side) { return ConnectionUrlOfPath(GetPanelPath(side)); };
    services.downloadTo = [](const std::string& target) { DownloadCommand(Main(), ActivePanel, &target); };
    services.uploadDroppedFiles = [](PanelSide target, const std::map<std::string, std::vector<std::string>>& byFolder) {
        UploadDroppedFiles(Main(), target, byFolder);
    };
}

// What the foundation asks of the connections: the open slots and their names, and the history
// text of a connection place.
void RegisterFoundationServices()
{
    // The same object that RegisterPanelServices fills; the two functions set different members,
    // so their order does not matter.
    TConnectionServices& services = ConnectionServices();
    services.openSlotMask = [] { return OpenSlotMask(); };
    services.slotDisplayName = [](int slot) { return GetSlotDisplayNameStr(slot); };
    services.connectionHistoryText = [](const char* path) { return ConnectionHistoryTextOfPath(path); };
}

}  // namespace

void OpenConnectionPlace(HWND window, PanelSide side, const std::string& url)
{
    // Only the answer 1 opens the URL anew. 0 means an open connection was shown instead, and -1
    // that the user declined to reconnect, which must not lead to a fresh connection.
    if (ReuseConnectionForUrl(window, url, side) == 1 && OpenUrlInPanel(window, url, side))
        CreateFtpToolbar();
}

bool OpenStoredConnection(HWND window, PanelSide side, const std::string& sessionName)
{
    const bool open = OpenSessionInPanel(window, sessionName, side);
    if (open)
        CreateFtpToolbar();
    return open;
}

bool UploadChangedCopy(HWND window, const std::string& connection, const std::string& sourcePath,
                       const std::string& copy, const std::string& remoteName)
{
    const int slot = PanelSlot(ActivePanel);
    // The active panel may have moved on since the copy was made, so its host has to match. The
    // length test keeps substr(2) below from throwing on a path without its drive part.
    if (slot < 0 || CompareTextUpper(GetSlotHostNameStr(slot).c_str(), connection.c_str()) != 0 ||
        sourcePath.size() < 2)
        return false;
    std::string dir = sourcePath.substr(2);
    // "3:/pub/a.txt" gives "/pub/a.txt" and then "/pub". For "3:/a.txt" the slash is at 0, and max
    // keeps one character, so the folder is "/". Without a slash dir is empty and the slot's
    // folder stays as it is.
    dir = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : std::max<std::size_t>(dir.rfind('/'), 1));
    // The second attempt runs only after a real reconnect (1). An answer of 0 means the connection
    // was alive and the folder itself was refused.
    if (!dir.empty() && GetSlotDir(slot) != dir && !ChangeSlotDir(slot, dir) &&
        (ReconnectIfLost(window, slot) != 1 || !ChangeSlotDir(slot, dir)))
        return false;
    char text[1024];
    std::snprintf(text, sizeof text, LangStr(1229), copy.c_str(), sourcePath.c_str());
    if (MessageBox(window, text, "Korvane", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // PWD changes nothing on the server; it goes out after the question, which may have stood open
    // for long, and before the connection is checked again.
    const std::string pwd = "PWD";
    SendFtpCommand(window, slot, &pwd, false);
    if (ReconnectIfLost(window, slot) < 0)
        return false;
    // Both separators count: "a\b/c.txt" gives "c.txt", and a name without either is taken whole.
    const std::string name = remoteName.substr(remoteName.find_last_of("\\/") == std::string::npos
                                                   ? 0
                                                   : remoteName.find_last_of("\\/") + 1);
    const bool sent = UploadOneFile(window, slot, copy, name, nullptr, FtpTransferMode) > 0;
    if (sent)
        PostRereadSide(ActivePanel);
    return sent;
}


// The side the disconnect closes: the active panel's connection, else the other's, else all.
void DisconnectPanels(HWND window)
{
    if (PanelIsRemote(ActivePanel))
        ClosePanelConnection(window, ActivePanel);
    else if (PanelIsRemote(OtherSide(ActivePanel)))
        ClosePanelConnection(window, OtherSide(ActivePanel));
    else
        CloseAllConnections(window);
}

void InstallRemoteSeams()
{
    RegisterPanelServices();
    RegisterFoundationServices();
    // The connection settings file holds the stored passwords: private from the start.
    MarkFtpSettingsPrivate();
}

void InstallRemoteCommands()
{
    // Each row is a first and last command with one handler; only the connect row spans more than
    // one command.
    RegisterCommandRows({
        {CmFtpConnect, CmFtpNewConnection, &ConnectRow},
        {CmFtpDisconnect, CmFtpDisconnect, &DisconnectRow},
        {CmFtpShowHidden, CmFtpShowHidden, &ShowHiddenRow},
        {CmAbortTransfer, CmAbortTransfer, &AbortRow},
        {CmResumeDownload, CmResumeDownload, &ResumeRow},
        {CmFocusTransferMode, CmFocusTransferMode, &FocusModeRow},
        {CmCableLink, CmCableLink, &CableRow},
    });
}
