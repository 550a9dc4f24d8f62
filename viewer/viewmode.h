// The viewer's display mode and character set: the start settings, the choice of mode and font from
// a file's first block, the text part of loading a file, and the reads a mode switch needs.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/viewfile.h"

namespace kvviewer {

// What [Lister] Startup asks for: low nibble the mode (0 = chosen per file), next nibble the font.
struct ViewerStartSettings {
    bool autoMode = true;
    bool autoFont = true;
    WORD mode = kModeText;
    int fontKind = kFontAnsi;
};
ViewerStartSettings DecodeStartSettings(int startup);

// 1 text, 2 binary, 6 UTF-16, 7 UTF-8, from the bytes read; sets the mark and swap flags.
WORD DetectTextKind(TViewerFile& v);
// The font the first 1024 bytes ask for: ANSI for Windows umlauts or UTF-8 sequences, ASCII for
// DOS umlauts and box characters; the current kind when both or neither are there.
int DetectOemCharset(const TViewerFile& v);
// True when the name and the bytes read make the file an HTML page (two hints or more).
bool LooksLikeHtml(const TViewerFile& v);

// The per-window choices a load follows.
struct ViewerLoadOptions {
    bool autoMode = true;
    bool autoFont = true;
    bool htmlAsText = true;
    WORD forcedMode = 0;  // 5 while the HTML command reloads its file
};
// Takes the size of the current file, reads its first block and chooses mode and font (a picture
// is decided by the window before). False when the file could not be read.
bool ViewerLoadText(TViewerFile& v, const ViewerLoadOptions& options);

// Sets the display mode by hand and reads what the new mode needs; `top` is the first shown
// position, set to 0 when the mode leaves or enters the HTML text.
void SwitchDisplayMode(TViewerFile& v, WORD mode, std::int64_t& top);

}  // namespace kvviewer
