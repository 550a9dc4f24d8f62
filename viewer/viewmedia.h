// Sound and video inside a viewer window: the multimedia window (platform/mci) opened, played,
// fitted and closed for the viewer, the play length in the caption, the play position beside the
// video, a list of media files played one after another, and full-screen video.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/graphics.h"
#include "platform/win16/wintypes.h"

class TLister;
struct TMessage;

namespace kvviewer {

// What a viewer window keeps of its multimedia window.
struct MediaState {
    HWND window = 0;            // the multimedia window, 0 = none
    RECT savedNormal{};         // the viewer window's normal rectangle when it was made; all 0 = none
    bool savedZoomed = false;   // the viewer window was maximised then
    int videoWidth = 0;         // the multimedia window's width: where the position is drawn
    int timeFormat = 0;         // MCI_FORMAT_MILLISECONDS or MCI_FORMAT_FRAMES
    bool showPosition = false;  // draw the play position right of the video
    bool fullScreen = false;    // the video fills the screen
    bool imageBusy = false;     // set while the multimedia window is being made
    bool playedThisStep = false;  // the last picture step handed the file to the player
    std::string captionSuffix;  // the play length, shown after " - " in the caption
    std::string positionText;   // the play position drawn at (videoWidth, 5)
};

// "m:ss" or "h:mm:ss" of a time in milliseconds; hours and a leading minutes value unpadded.
// Seconds are counted in 64 bits, so a long recording shows its real length.
std::string FormatMediaTime(std::int64_t milliseconds);

// The window's normal rectangle; answers whether the window is maximised.
bool GetNormalPlacement(HWND window, RECT& rectangle);
// Puts the window back to that rectangle, maximised again when it was.
void RestoreNormalPlacement(HWND window, const RECT& rectangle, bool zoomed);

// Whether a file name is one the multimedia window plays: "*.avi *.wav *.mid *.rmi", or an
// extension listed in WIN.INI [mci extensions] (not ".dat" or ".exe").
bool IsMultimediaName(const std::string& name);

// The open-and-play sequence on a full file name.
bool OpenAndPlayMedia(TLister& viewer, const std::string& fullName);
// The picture step's hand-over of a sound or video file (a Windows path): opened and played in
// the viewer's multimedia window; false: nothing plays (the player let go) and the file is shown
// as text.
bool PlayMedia(TLister& viewer, const std::string& fullName);
// The release sequence: closes the multimedia window; with a picture now shown, the viewer window
// goes back to its saved place.
void ReleaseMedia(TLister& viewer, bool pictureShown);
// Every load first stops the multimedia window.
void StopMedia(TLister& viewer);
// The viewer closes, or the quick view releases its file: stop and close the window.
void CloseMedia(TLister& viewer);

// The notices of the multimedia window (WM_USER+200..202) and WM_SIZE's multimedia branch.
void MciNotifyMode(TLister& viewer, LPARAM mode);
void MciNotifyPos(TLister& viewer, LPARAM position);
void MciNotifySize(TLister& viewer, HWND mediaWindow);
void MediaWMSize(TLister& viewer);
// Takes a notice of the multimedia window; false for other messages.
bool MediaMessage(TLister& viewer, TMessage& message);

// Ctrl+V: the video fills the screen, or goes back to its window.
void ToggleVideoFullScreen(TLister& viewer);

}  // namespace kvviewer
