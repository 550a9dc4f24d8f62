/*
 * Opens a media file in one player window per viewer, keeps that window between files, and lets
 * the player's notices drive the rest. PlayMedia asks OpenAndPlayMedia to create the window if
 * needed and start the file, and releases it again on failure. From then on MediaMessage routes
 * mode, position and size notices to handlers that load the next listed file, update the position
 * text or resize the form. The shared MediaState ties these together: a zero window handle makes
 * late notices harmless, and the saved rectangle lets the form return to its earlier place.
 */
#include "viewer/viewmedia.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "foundation/langunit.h"
#include "platform/host/globalreset.h"
#include "platform/mci/mciwnd.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "viewer/listunit.h"
#include "viewer/viewlist.h"
#include "viewer/viewmode.h"

namespace kvviewer {
namespace {

// The style the viewer makes its multimedia window with: name, position and mode shown; mode,
// position and size notices; no error box and no Open command of its own.
constexpr DWORD kMediaWindowStyle = 0xC7F0;
// Room for the play position right of the video.
constexpr int kPositionRoom = 100;

// The "Function not supported!" box comes once a run, however many media files are opened.
bool NoBackendTold = false;

void ResetMediaUnit()
{
    NoBackendTold = false;
}

// Hands the reset function to the global reset, after which the box may be shown once more.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetMediaUnit);

void TellNoBackend(TLister& viewer, const std::string& reason)
{
    if (NoBackendTold)
        return;
    // The flag goes up before the box opens, so another media file tried while the box is still up
    // brings no second one.
    NoBackendTold = true;
    std::fprintf(stderr, "korvane: sound and video are shown as text: %s\n", reason.c_str());
    MessageBox(viewer.Handle(), LangStr(1348), "Lister", MB_OK | MB_ICONSTOP);
}

std::string ExtensionOf(const std::string& name)
{
    const size_t slash = name.find_last_of("\\/:");
    const size_t dot = name.find_last_of('.');
    // A dot before the last separator belongs to a folder: "c:\my.dir\song" has no extension,
    // while "c:\my.dir\a.b.wav" gives "wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return name.substr(dot + 1);
}

// The extensions the system's MCI drivers play, from WIN.INI [mci extensions] (key names).
bool IsMciExtension(const std::string& extension)
{
    // "dat" and "exe" are refused before the profile is read, so an entry for them there has no
    // effect.
    if (extension.empty() || strcasecmp(extension.c_str(), "dat") == 0 || strcasecmp(extension.c_str(), "exe") == 0)
        return false;
    char keys[512] = "";
    // A null key name asks for the names of all keys in the section, stored one after another with
    // a zero after each and an extra zero at the end. The loop steps from name to name and stops
    // at the empty one.
    GetProfileString("mci extensions", nullptr, "", keys, sizeof keys);
    for (const char* key = keys; *key != '\0'; key += std::strlen(key) + 1)
        if (strcasecmp(key, extension.c_str()) == 0)
            return true;
    return false;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessage(window, message, wParam, lParam);
}

// The width kept free beside the video. It is zero for time formats other than the two that
// MciNotifyPos can turn into text.
int PositionRoom(const MediaState& m)
{
    return m.showPosition && (m.timeFormat == MCI_FORMAT_MILLISECONDS || m.timeFormat == MCI_FORMAT_FRAMES)
               ? kPositionRoom
               : 0;
}

}  // namespace

// Fractions of a second are dropped and negative times count as zero. 3725000 ms is 3725 seconds,
// 62 minutes and 1 hour, hence "1:02:05"; 65999 ms gives "1:05".
std::string FormatMediaTime(std::int64_t milliseconds)
{
    const std::int64_t seconds = std::max<std::int64_t>(0, milliseconds / 1000);
    const std::int64_t minutes = seconds / 60;
    const std::int64_t hours = minutes / 60;
    char text[64];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes % 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

bool GetNormalPlacement(HWND window, RECT& rectangle)
{
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(window, &placement);
    rectangle = placement.rcNormalPosition;
    return placement.showCmd == SW_SHOWMAXIMIZED;
}

void RestoreNormalPlacement(HWND window, const RECT& rectangle, bool zoomed)
{
    WINDOWPLACEMENT placement{};
    placement.rcNormalPosition = rectangle;
    placement.ptMinPosition = POINT{-1, -1};
    placement.ptMaxPosition = POINT{-1, -1};
    placement.showCmd = zoomed ? 0 : SW_SHOW;
    SetWindowPlacement(window, &placement);
    // A maximised window takes two calls: the first passes the saved rectangle with show command
    // 0, the second maximises it.
    if (zoomed) {
        placement.rcNormalPosition = RECT{-1, -1, Screen->Width() + 2, Screen->Height() + 2};
        placement.showCmd = SW_SHOWMAXIMIZED;
        SetWindowPlacement(window, &placement);
    }
}

bool IsMultimediaName(const std::string& name)
{
    const std::string extension = ExtensionOf(name);
    for (const char* known : {"avi", "wav", "mid", "rmi"})
        if (strcasecmp(extension.c_str(), known) == 0)
            return true;
    // Playlists are refused here, ahead of the profile lookup, so an "m3u" entry in WIN.INI does
    // not send them to the player.
    if (strcasecmp(extension.c_str(), "m3u") == 0)
        return false;
    return IsMciExtension(extension);
}

bool OpenAndPlayMedia(TLister& viewer, const std::string& fullName)
{
    MediaState& m = viewer.media;
    m.captionSuffix.clear();
    m.positionText.clear();
    std::string reason;
    const MciWndCreateProc create = kvwin::LoadMsVideo(&reason);
    if (create == nullptr) {
        TellNoBackend(viewer, reason);
        return false;
    }
    if (m.window == 0) {
        // The busy flag covers both the message pump and the creation of the window, because other
        // viewer code can run in between. It is cleared whether or not creation succeeds.
        m.imageBusy = true;
        viewer.Invalidate();
        Application->ProcessMessages();
        m.videoWidth = 0;
        // The placement is saved before the player exists, since its size notices make
        // MciNotifySize move and resize the form. A later file that reuses the window leaves the
        // saved values alone.
        if (viewer.Form() != nullptr)
            m.savedZoomed = GetNormalPlacement(viewer.Form()->Handle(), m.savedNormal);
        m.window = create(viewer.Handle(), 0, kMediaWindowStyle, nullptr);
        m.imageBusy = false;
    }
    if (m.window == 0)
        return false;
    // Long names need no short form here: the backend opens the host path as it is.
    m.showPosition = true;
    // A failed open leaves the player window in place; PlayMedia then closes it through
    // ReleaseMedia.
    if (Send(m.window, MCI_OPEN, 0, reinterpret_cast<LPARAM>(fullName.c_str())) != 0)
        return false;
    Send(m.window, MCIWNDM_SETTIMEFORMAT, 0, reinterpret_cast<LPARAM>("ms"));
    Send(m.window, MCIWNDM_SETINACTIVETIMER, 1000, 0);
    char format[259] = "";
    // The format is read back after the request for milliseconds, because a device may keep
    // another one. Only a length in milliseconds can become the caption's play time.
    m.timeFormat = static_cast<int>(Send(m.window, MCIWNDM_GETTIMEFORMAT, sizeof format, reinterpret_cast<LPARAM>(format)));
    if (m.timeFormat == MCI_FORMAT_MILLISECONDS) {
        const std::int64_t length = Send(m.window, MCIWNDM_GETLENGTH);
        if (length > 0)
            m.captionSuffix = FormatMediaTime(length);
    }
    Send(m.window, MCI_SEEK, MCI_SEEK_TO, 0);
    return Send(m.window, MCI_PLAY) == 0;
}

void ReleaseMedia(TLister& viewer, bool pictureShown)
{
    MediaState& m = viewer.media;
    if (m.window != 0) {
        const HWND window = m.window;
        // The handle is cleared before the stop is sent. MciNotifyMode then ignores the resulting
        // stop notice and does not take it for the end of a file.
        m.window = 0;
        Send(window, MCI_STOP);
        Send(window, WM_CLOSE);
        if (!viewer.QuickView())
            viewer.SetFocus();
    }
    m.captionSuffix.clear();
    m.positionText.clear();
    if (!viewer.QuickView() && pictureShown && m.savedNormal.bottom != 0) {
        RestoreNormalPlacement(viewer.Form()->Handle(), m.savedNormal, m.savedZoomed);
        // Emptying the rectangle marks the placement as used, so another release does not move the
        // window again.
        m.savedNormal = RECT{};
    }
}

void StopMedia(TLister& viewer)
{
    if (viewer.media.window != 0)
        Send(viewer.media.window, MCI_STOP);
}

void CloseMedia(TLister& viewer)
{
    MediaState& m = viewer.media;
    if (m.window == 0)
        return;
    const HWND window = m.window;
    // Cleared first for the same reason as in ReleaseMedia: a stop sent while closing must not
    // load the next file.
    m.window = 0;
    if (viewer.QuickView()) {
        ShowWindow(window, SW_HIDE);
        Send(window, MCI_STOP);
        Send(window, MCI_CLOSE);
        for (int i = 0; i < 16; ++i)
            Application->ProcessMessages();
    } else {
        Send(window, MCI_STOP);
    }
    // The window goes too: a pane that shows text next keeps no hidden player.
    if (IsWindow(window))
        Send(window, WM_CLOSE);
    m.captionSuffix.clear();
    m.positionText.clear();
}

void MciNotifyMode(TLister& viewer, LPARAM mode)
{
    const MediaState& m = viewer.media;
    if (mode != MCI_MODE_STOP || m.window == 0)
        return;
    const std::int64_t length = Send(m.window, MCIWNDM_GETLENGTH);
    // Played to its end, and not the list's last file: the next one follows.
    if (length > 0 && Send(m.window, MCIWNDM_GETPOSITION) == length && viewer.list.cursor != 0)
        viewer.ViewerLoadFile(true);
}

void MciNotifyPos(TLister& viewer, LPARAM position)
{
    MediaState& m = viewer.media;
    std::string text;
    if (m.timeFormat == MCI_FORMAT_MILLISECONDS) {
        text = " " + FormatMediaTime(position);
    } else if (m.timeFormat == MCI_FORMAT_FRAMES && m.window != 0) {
        char frames[258] = "";
        // For frames the window supplies the position as text, so the number that came with the
        // notice is not used.
        Send(m.window, MCIWNDM_GETPOSITION, sizeof frames, reinterpret_cast<LPARAM>(frames));
        text = std::string(" ") + frames;
    } else {
        return;
    }
    // The blanks wipe out a longer text drawn before.
    m.positionText = text + std::string(12, ' ');
    viewer.Invalidate();
}

void MciNotifySize(TLister& viewer, HWND mediaWindow)
{
    MediaState& m = viewer.media;
    RECT r{};
    GetWindowRect(mediaWindow, &r);
    const int videoWidth = r.right - r.left;
    const int videoHeight = r.bottom - r.top;
    // The width is stored before the early return below, because the position text is drawn at it
    // even when the form keeps its size.
    m.videoWidth = videoWidth;
    SetScrollRange(viewer.Handle(), SB_VERT, 0, 0, TRUE);
    SetScrollRange(viewer.Handle(), SB_HORZ, 0, 0, TRUE);
    TListerForm* form = viewer.Form();
    if (form == nullptr || m.window == 0 || m.fullScreen || IsZoomed(form->Handle()))
        return;
    m.timeFormat = static_cast<int>(Send(m.window, MCIWNDM_GETTIMEFORMAT));
    const int clientWidth = videoWidth + PositionRoom(m);
    const int clientHeight = videoHeight;
    int left = form->Left();
    int top = form->Top();
    const int screenWidth = Screen->Width();
    // A 320 pixel video with a position needs 420. On a screen 1024 wide with the form at left
    // 700, 1019 is less than 1120, so left becomes 599. The inner maximum keeps a video wider than
    // the screen at 0.
    const int screenHeight = Screen->Height();
    if (screenWidth - 5 < clientWidth + left)
        left = std::min(left, std::max(0, screenWidth - clientWidth - 5));
    if (screenHeight < clientHeight + top)
        top = std::max(0, screenHeight - clientHeight);
    form->SetBounds(left, top, form->Width(), form->Height());
    form->SetClientWidth(clientWidth);
    // The bar takes its height out of the client area, so it is added to leave the video its full
    // height.
    form->SetClientHeight(clientHeight + form->LISTER->BarHeight());
}

void MediaWMSize(TLister& viewer)
{
    MediaState& m = viewer.media;
    if (m.window == 0 || viewer.QuickView() || !viewer.picture.fitToWindow)
        return;
    RECT dest{};
    // A destination without height means sound only, and there is no picture to fit.
    if (Send(m.window, MCIWNDM_GET_DEST, 0, reinterpret_cast<LPARAM>(&dest)) != 0 || dest.bottom - dest.top == 0)
        return;
    m.timeFormat = static_cast<int>(Send(m.window, MCIWNDM_GETTIMEFORMAT));
    // A client area narrower than the position room would give a negative width; 80 minus 100
    // becomes 1. The two zeros for the position are ignored because of SWP_NOMOVE.
    SetWindowPos(m.window, 0, 0, 0, std::max(1, viewer.ClientWidth() - PositionRoom(m)), viewer.ClientHeight(),
                 SWP_NOMOVE | SWP_NOZORDER);
}

bool MediaMessage(TLister& viewer, TMessage& message)
{
    switch (message.Msg) {
    case MCIWNDM_NOTIFYMODE: MciNotifyMode(viewer, message.LParam); return true;
    case MCIWNDM_NOTIFYPOS: MciNotifyPos(viewer, message.LParam); return true;
    case MCIWNDM_NOTIFYSIZE: MciNotifySize(viewer, static_cast<HWND>(message.WParam)); return true;
    default: return false;
    }
}

void ToggleVideoFullScreen(TLister& viewer)
{
    MediaState& m = viewer.media;
    TListerForm* form = viewer.Form();
    if (m.window == 0 || form == nullptr)
        return;
    RECT dest{};
    // A sound has no picture: nothing to fill the screen with.
    if (Send(m.window, MCIWNDM_GET_DEST, 0, reinterpret_cast<LPARAM>(&dest)) != 0 || dest.bottom - dest.top == 0)
        return;
    QWidget* window = kvwin::WidgetOf(form->Handle());
    if (!m.fullScreen) {
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->LISTER->Detach();
        // With the position off, PositionRoom gives 0 and the video can take the whole width of
        // the screen.
        m.showPosition = false;
        SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, Screen->Width(), Screen->Height(), SWP_SHOWWINDOW);
        m.fullScreen = true;
    } else {
        form->SetBorderStyle(TFormBorderStyle::bsSizeable);
        if (window != nullptr)
            window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        // The way back uses the placement saved when the player window was made, not the one held
        // just before full screen.
        SetWindowPos(form->Handle(), HWND_TOP, m.savedNormal.left, m.savedNormal.top, form->Width(), form->Height(),
                     SWP_SHOWWINDOW);
        RestoreNormalPlacement(form->Handle(), m.savedNormal, m.savedZoomed);
        form->LISTER->AttachTo(form);
        m.fullScreen = false;
    }
    // Both directions end with a resize of the form, so its contents are laid out for the new
    // borders and bar.
    form->FormResize();
}

bool PlayMedia(TLister& viewer, const std::string& fullName)
{
    const bool shown = OpenAndPlayMedia(viewer, fullName);
    // Passing false keeps the viewer window where it is, since no picture has replaced the media
    // file.
    if (!shown)
        ReleaseMedia(viewer, false);
    viewer.media.playedThisStep = shown;
    return shown;
}

}  // namespace kvviewer
