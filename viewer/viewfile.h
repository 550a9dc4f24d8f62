// The viewer's file window: at most 30720 bytes of the viewed file, positioned anywhere in a file of
// up to 2^63 bytes. Layout, painting, search, copy and printing ask NeedsRead for the range they
// need and otherwise read the window again at a position of their choice (ViewerReadBlock). The
// window itself never opens a box: a failed open or read is left in `fault` for the viewer window,
// which shows the message and closes or shows the directory information as its kind asks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"
#include "viewer/htmltext.h"

namespace kvviewer {

constexpr WORD kViewerBlockSize = 30720;
// Sizes at or above this are not asked again when a read runs past them (only F2 asks).
constexpr std::int64_t kGrowCheckLimit = 0x7FFF7FFF;

// Display modes of a viewer window.
constexpr WORD kModeText = 1;
constexpr WORD kModeBinary = 2;
constexpr WORD kModeHex = 3;
constexpr WORD kModePicture = 4;
constexpr WORD kModeHtml = 5;
constexpr WORD kModeUnicode = 6;
constexpr WORD kModeUtf8 = 7;

// Font kinds: the ANSI font (UTF-8 text), the ASCII font (CP437 bytes), the variable-width font.
constexpr int kFontAnsi = 1;
constexpr int kFontAscii = 2;
constexpr int kFontVariable = 3;

// Why the last read of the window failed.
enum class ViewerReadFault {
    none,
    accessDenied,  // sharing violation or access denied: "Access denied on file\n%s!"
    notFound,      // any other open error: the name with caption "File not found!"
    readError,     // the read itself failed: the name with caption "Disk read error!"
};

// The file window and the per-window state it reads and changes.
struct TViewerFile {
    // The viewed file: directory (may be empty) and current name.
    std::string directory;
    std::string currentName;
    bool valid = false;
    bool firstShow = false;
    bool quickView = false;
    WORD mode = kModeText;
    int fontKind = kFontAnsi;
    bool searching = false;
    bool abortSearch = false;

    // One spare byte behind the data: an odd UTF-16 block swaps its last byte with it.
    std::array<BYTE, kViewerBlockSize + 1> buffer{};
    WORD capacity = kViewerBlockSize;
    WORD bytesRead = 0;
    std::int64_t windowPos = 0;
    std::int64_t fileSize = 0;
    int offsetDigits = 8;
    WORD savedMode = 0;  // display mode before the first failed open; 0 = none
    std::string lastErrorName;  // quick view: the path whose open failed last
    bool swapPairs = false;     // UTF-16 big-endian: byte pairs swapped after each read
    bool hasMark = false;       // the file starts with a byte-order mark
    std::string htmlTextFile;   // the text made from an HTML file; empty = none
    bool linkBraces = true;     // link texts between "{" and "}" in that text
    HtmlLinks links;            // the page's links, with their places in that text
    HtmlAnchors anchors;

    // Left by the last failed read for the viewer window: the message to show, and for the quick
    // view that the directory information is to be shown (the window posts it to itself).
    ViewerReadFault fault = ViewerReadFault::none;
    bool showDirectoryInfo = false;
    // The quick view left the ASCII font for the ANSI one after a failed open.
    bool fontSwitchedToAnsi = false;
};

// The path of the current file: directory, "\" and name; ".." and "..\" stand for the directory.
std::string ViewerFilePath(const TViewerFile& v);
// The file size taken when a file is loaded, before anything is read; false when it is not there.
bool ReadViewerFileSize(TViewerFile& v);
// Reads up to 30720 bytes from `position` into the window; false when the viewer is not valid or
// the open or read failed (see `fault`).
bool ViewerReadBlock(TViewerFile& v, std::int64_t position);
// Reads up to `size` bytes from `position` of the viewed file (the page's text in HTML mode) into
// `out`, past the window: for readers that take larger pieces at a time (the search). Byte pairs
// are swapped as the window swaps them. The count read (short at the end), -1 when the file could
// not be opened or read.
std::int64_t ReadViewedBytes(const TViewerFile& v, std::int64_t position, BYTE* out, std::size_t size);
// True when [position, position + length) is not all in the window and the window could hold more.
bool NeedsRead(const TViewerFile& v, std::int64_t position, WORD length);
// F2: asks the file's size again and reads the window at `top`; true when the size changed.
bool RereadFile(TViewerFile& v, std::int64_t top);
// Deletes the text made from an HTML file and forgets it and its links.
void FreeHtmlData(TViewerFile& v);
// The quick view on a directory: the window holds its path and the space its tree occupies
// (or "?" when it cannot be counted), as text with CR LF line ends.
void ShowDirectoryInfo(TViewerFile& v);

}  // namespace kvviewer
