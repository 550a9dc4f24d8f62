// What the viewer window asks of its helper units: pictures, multimedia, HTML shown as text, the
// viewer's colours and settings. The viewer's install fills the multimedia and HTML entries; the
// stand-ins here show the file as text.
#pragma once

#include <functional>
#include <string>

#include "platform/win16/wintypes.h"
#include "viewer/htmltext.h"

class TLister;

struct TListerServices {
    // The picture step of loading a file: the picture readers, the outside image viewer, and the
    // multimedia window through playMultimedia (viewer/viewpicture.h).
    std::function<bool(TLister& viewer)> showPicture;
    // Opens and plays a sound or video file (a Windows path) in the viewer's multimedia window
    // (viewer/viewmedia.h); false: nothing plays and the file is shown as text.
    std::function<bool(TLister& viewer, const std::string& path)> playMultimedia;
    // Stops and closes the multimedia window of a viewer.
    std::function<void(TLister& viewer)> closeMultimedia;
    // The HTML page as text with its links and anchors, written to the given file; the bytes
    // written. Unset, an HTML page is shown as the text it is.
    std::function<std::int64_t(const std::string& htmlFile, const std::string& textFile, HtmlLinks* links,
                               HtmlAnchors* anchors, bool braces)>
        htmlToText;
    // The viewer's colours from [Lister] (background, text, selected background, selected text).
    std::function<void(DWORD& back, DWORD& text, DWORD& selBack, DWORD& selText)> loadListerColors;
    // The Wrap setting shared by all viewer windows (written at the viewer's end).
    std::function<bool()> sharedWrap;
    std::function<void(bool wrap)> setSharedWrap;
};

// The table, with the stand-ins filled.
TListerServices& ListerServices();
