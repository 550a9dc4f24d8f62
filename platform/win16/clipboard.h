// USER clipboard for text, over Qt's clipboard.
#pragma once

#include "platform/win16/wintypes.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;

// OpenClipboard: FALSE while it is open already.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// EmptyClipboard: only while open.
BOOL EmptyClipboard();
// SetClipboardData: takes the block (zero-ended text, ANSI for CF_TEXT, CP437 for CF_OEMTEXT)
// and gives the text to the desktop; the block then belongs to the clipboard. 0 on failure.
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// GetClipboardData: a block of the clipboard's text in that format, owned by the clipboard (valid
// until the clipboard closes); 0 when there is no text.
HGLOBAL GetClipboardData(UINT format);

#include <string>
#include <vector>

namespace kvwin {

// Puts a text (CF_TEXT) on the clipboard together with a list of local files as text/uri-list
// (file:// URLs of the host paths); false when the clipboard is open elsewhere.
bool SetClipboardTextAndFiles(const std::string& text, const std::vector<std::string>& hostPaths);

}  // namespace kvwin

