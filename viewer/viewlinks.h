// The links of an HTML page shown as text: which link lies at a place of the text, how the mouse
// shows it, the text of its tip, and where following it leads (an anchor of the page, an address
// for the browser, or another local page to view). No window here: the viewer window asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/viewfile.h"
#include "viewer/viewlayout.h"

namespace kvviewer {

// The links' places in the text (empty outside HTML mode).
std::vector<ViewerLink> LinkSpans(const TViewerFile& v);
// The link at a text position, or -1 (always -1 outside HTML mode).
int LinkAt(const TViewerFile& v, std::int64_t position);
// The hand shows over a link that leaves for another place (it holds ":"), except a local file
// given as "file:///X|...".
bool LinkShowsHand(const std::string& target);
// The tip over a link: its target with %XX decoded, at most 1023 characters.
std::string LinkTipText(const std::string& target);
// "Download target as..." is offered for an HTTP address.
bool LinkOffersDownload(const std::string& target);
// Every link target followed by CR LF.
std::string AllLinkTargets(const TViewerFile& v);
// The text offset of an anchor by its name (without case), or -1.
std::int64_t AnchorOffset(const TViewerFile& v, const std::string& name);

// Where a link leads.
struct LinkDestination {
    enum class Kind { anchor, address, file, missing } kind = Kind::missing;
    std::string path;    // the file to view (file), the name not found (missing), the address
    std::string anchor;  // the anchor to scroll to (anchor; for file: after loading, may be empty)
};
// Resolves a link target against the folder of the file shown now (`currentPath`, full).
LinkDestination ResolveLink(const std::string& target, const std::string& currentPath);

}  // namespace kvviewer
