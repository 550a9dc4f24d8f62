// Pictures in the viewer: whether a file is shown as a picture, loading it with bounded image
// readers, converting other formats with the outside image viewer program (ImageMagick's convert
// here: run once per picture, never left running, the result read from a private temporary file
// rather than the clipboard), fitting the picture to the window, and the picture mode's menu
// commands.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>

#include "platform/win16/wintypes.h"

class TLister;
class TCanvas;

namespace kvviewer {

// The header of a file as the signature tests read it: its first 512 bytes, zero-filled.
constexpr int kPictureHeaderSize = 512;

// What a viewer window holds of its picture.
struct ViewerPicture {
    QImage image;               // null: no picture shown
    int imageWidth = 0;         // natural size of the shown picture, pixels
    int imageHeight = 0;
    int drawnWidth = 0;         // the size it is drawn in (fitted, or natural)
    int drawnHeight = 0;
    int scrollX = 0;            // the picture's pixels scrolled out at the left and top
    int scrollY = 0;
    bool fitToWindow = false;   // [Lister] ShrinkBitmap
    bool bmpStartup = false;    // pictures tried when a file is loaded (start settings)
    bool multimedia = false;    // sound and video tried when a file is loaded (start settings)
    bool imageBusy = false;     // the outside viewer is converting: no new load
    bool closeRequested = false;  // the window was closed while busy
    bool convertedByImageViewer = false;
    bool Shown() const { return !image.isNull(); }
};

// The start settings of a window: BmpStartup and Multimedia from [Lister] (default 1) when the
// window uses them, else both off; ShrinkBitmap (default 0) always.
void LoadPictureSettings(ViewerPicture& p, bool useStartSettings);

// ---- deciding ----

// True when the header is a standard, enhanced or placeable metafile.
bool IsMetafileHeader(const BYTE* header);
// XOR of the first ten 16-bit words of a placeable metafile header.
WORD MetafileChecksum(const BYTE* header);
// True when the header carries one of the signatures of the image viewer's formats.
bool HasImageViewerSignature(const BYTE* header);
// Whether the outside image viewer should convert the file (a Windows path). Clears native and
// sets refused for a metafile while [Configuration] WmfAllowed is off.
bool IsImageViewerType(const std::string& name, bool& native, bool& refused);

// ---- loading ----

// The largest picture the viewer loads, in pixels and per side, and the memory the readers may
// take for one picture. A header claiming more is refused before anything is allocated.
constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;
constexpr int kMaxPictureSide = 32767;
constexpr int kPictureAllocationLimitMb = 256;
// True when a picture file (host path) that the image readers know claims more than those limits
// in its header; false for one they do not know.
bool PictureClaimsTooMuch(const std::string& hostPath);
// Reads a picture file (host path) with the image readers under those limits; null on failure
// (a bad, huge or unknown picture, a metafile).
QImage LoadPictureBounded(const std::string& hostPath);

// ---- the outside image viewer ----

// The program's name as the quick view shows it ("IrfanView" for i_view*), from [Lister]
// IViewPath; the name of the last started viewer.
std::string ImageViewerName();
// Converts a picture file (a Windows path) with the program of [Lister] IViewPath into a new PNG
// in the private temporary folder: the program gets the file's absolute host path with "[0]" (its
// first picture) and "png:" with the new file, no shell. Messages run while it works; the
// window's close or 20000 ms end the wait and the program. The PNG is read with the bounded reader
// and deleted. A file whose header claims too big a picture is not handed over. Null on any
// failure. busy and closeRequested are the window's flags.
QImage ConvertWithImageViewer(HWND window, bool& busy, const bool& closeRequested, const std::string& name);
// The converter runs once per picture and never stays: there is no resident viewer window.
HWND FindImageViewerWindow();
// Stops the quit timer (nothing else to end: no converter stays running).
void QuitImageViewer();
void ImageViewerQuitTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

// ---- showing ----

struct PictureSize {
    int width = 0;
    int height = 0;
};
// The picture scaled by one factor to fill the client area in one direction (smaller pictures
// are enlarged); the natural size when any size is not above 0.
PictureSize FitPictureSize(int imageWidth, int imageHeight, int clientWidth, int clientHeight);

// The picture step of loading the current file: true when the file is shown as a picture (mode
// 4) or played, or when the window was closed meanwhile (the caller closes it). A player left
// from the file before goes when this file is not played.
bool ShowPictureStep(TLister& v);
// Drops the shown picture (another file is loaded as text).
void ClearPicture(TLister& v);
void FitImageToWindow(TLister& v);
// WM_SIZE in picture mode: the drawn size and the scroll ranges.
void PictureWMSize(TLister& v);
// Scrolls the picture by a scroll bar's code (SB_VERT or SB_HORZ).
void ScrollPicture(TLister& v, int bar, int code, int value);
void PaintPicture(TLister& v, TCanvas& canvas);

// Menu item 4 and key "4"; the Fit item and key F.
void OptionsPictureClick(TLister& v);
void ShrinkBitmapiftoolarge1Click(TLister& v);

}  // namespace kvviewer
