// What the viewer window asks of the parts that come later: pictures, multimedia, HTML shown as
// text, the viewer's colours and settings. Each entry has a stand-in until its part exists.
#pragma once

#include <functional>
#include <string>

#include "platform/win16/wintypes.h"
#include "viewer/htmltext.h"

class TLister;

struct TListerServices {
    // FIXME: the picture step of loading a file (the picture loader, the outside image viewer and
    // the multimedia window); until they exist no file is shown as a picture (false).
    std::function<bool(TLister& viewer)> showPicture;
    // FIXME: stops and closes the multimedia window of a viewer; nothing to stop until it exists.
    std::function<void(TLister& viewer)> closeMultimedia;
    // The HTML page as text with its links and anchors, written to the given file; the bytes
    // written. Unset, an HTML page is shown as the text it is.
    std::function<std::int64_t(const std::string& htmlFile, const std::string& textFile, HtmlLinks* links,
                               HtmlAnchors* anchors, bool braces)>
        htmlToText;
    // FIXME: the viewer's colours from [Lister]; until then the system's window colours
    // (background, text, selected background, selected text).
    std::function<void(DWORD& back, DWORD& text, DWORD& selBack, DWORD& selText)> loadListerColors;
    // FIXME: the Wrap setting shared by all viewer windows (written at the program's end); until
    // it exists each window reads [Lister] Wrap and keeps its own.
    std::function<bool()> sharedWrap;
    std::function<void(bool wrap)> setSharedWrap;
    // FIXME: Configure, Print, Print setup, Save as, Save position and Fit image; until they
    // exist each answers "Function not implemented!".
    std::function<void(HWND viewer)> notBuiltItem;
};

// The table, with the stand-ins filled.
TListerServices& ListerServices();
