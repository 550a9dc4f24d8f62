// The links of an HTML page shown as text: see viewlinks.h.
#include "viewer/viewlinks.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"

namespace kvviewer {

namespace {

constexpr std::size_t kTipLength = 1023;

// "file:///X|..." with its slashes already turned: a local file written as an address.
bool IsLocalFileAddress(const std::string& target)
{
    // The prefix "file:\\\" takes 8 characters, so the drive letter sits at index 8 and the bar at
    // 9. The length test comes first because both indexes need at least 10 characters.
    return target.size() >= 10 && strncasecmp(target.c_str(), "file:\\\\\\", 8) == 0 &&
           std::isalpha(static_cast<unsigned char>(target[8])) != 0 && target[9] == '|';
}

std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string Decoded(const std::string& text)
{
    // UrlDecode rewrites the text in place, so it gets a writable, zero-terminated copy. The
    // result is read back as a C string and ends at the first zero byte.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    UrlDecode(buffer.data());
    return buffer.data();
}

bool StartsWithDrive(const std::string& name)
{
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) != 0 && name[1] == ':';
}

// The folder of `currentPath` with the link's relative steps applied.
std::string JoinRelative(const std::string& currentPath, std::string name)
{
    const std::size_t slash = currentPath.find_last_of('\\');
    std::string folder = slash == std::string::npos ? std::string() : currentPath.substr(0, slash);
    // A leading backslash starts from the root of the current path. The root's trailing
    // backslashes and the link's leading one are dropped because the final join puts one back.
    if (!name.empty() && name[0] == '\\') {
        std::vector<char> root(folder.begin(), folder.end());
        root.push_back('\0');
        CutToRoot(root.data());
        folder = root.data();
        while (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
        name.erase(0, 1);
    }
    for (;;) {
        if (name.compare(0, 3, "..\\") == 0) {
            const std::size_t up = folder.find_last_of('\\');
            // With no backslash left, as in "c:", the folder stays as it is, so surplus "..\"
            // steps are used up without going above the drive.
            if (up != std::string::npos)
                folder.erase(up);
            name.erase(0, 3);
        } else if (name.compare(0, 2, ".\\") == 0) {
            name.erase(0, 2);
        } else {
            break;
        }
    }
    return folder.empty() ? name : folder + "\\" + name;
}

}  // namespace

std::vector<ViewerLink> LinkSpans(const TViewerFile& v)
{
    std::vector<ViewerLink> spans;
    if (v.mode != kModeHtml)
        return spans;
    // Starts and lengths are parallel arrays; the shorter one sets the count, so no span is made
    // from half a pair.
    const std::size_t n = std::min(v.links.starts.size(), v.links.lengths.size());
    spans.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        spans.push_back(ViewerLink{v.links.starts[i], v.links.lengths[i]});
    return spans;
}

int LinkAt(const TViewerFile& v, std::int64_t position)
{
    if (v.mode != kModeHtml || v.links.targets.empty() || position < 0)
        return -1;
    const int at = LinkAtPosition(LinkSpans(v), position);
    // The index found among the spans is also an index into the targets, so a span without a
    // target counts as no link.
    return at >= 0 && std::size_t(at) < v.links.targets.size() ? at : -1;
}

bool LinkShowsHand(const std::string& target)
{
    return target.find(':') != std::string::npos && !IsLocalFileAddress(Slashed(target));
}

std::string LinkTipText(const std::string& target)
{
    // The cut comes before decoding, so the limit counts each %XX as three characters and the tip
    // can come out shorter.
    return Decoded(target.substr(0, kTipLength));
}

bool LinkOffersDownload(const std::string& target)
{
    return strncasecmp(target.c_str(), "HTTP:", 5) == 0;
}

std::string AllLinkTargets(const TViewerFile& v)
{
    std::string all;
    for (const std::string& target : v.links.targets)
        all += target + "\r\n";
    return all;
}

std::int64_t AnchorOffset(const TViewerFile& v, const std::string& name)
{
    const std::size_t n = std::min(v.anchors.names.size(), v.anchors.offsets.size());
    // When names differ only in case or occur twice, the first one in the list wins.
    for (std::size_t i = 0; i < n; ++i)
        if (strcasecmp(v.anchors.names[i].c_str(), name.c_str()) == 0)
            return v.anchors.offsets[i];
    return -1;
}

LinkDestination ResolveLink(const std::string& target, const std::string& currentPath)
{
    LinkDestination d;
    std::string name = Slashed(target);
    const bool local = IsLocalFileAddress(name);
    if (local) {
        // "file:\\\c|\dir\a.html" loses its 8 prefix characters and becomes "c|\dir\a.html"; the
        // bar then turns into a colon, which makes an ordinary drive path.
        name.erase(0, 8);
        name[1] = ':';
    }
    const std::size_t hash = name.rfind('#');
    if (hash != std::string::npos && hash + 1 < name.size()) {
        const std::string before = name.substr(0, hash);
        const std::size_t slash = currentPath.find_last_of('\\');
        const std::string current = slash == std::string::npos ? currentPath : currentPath.substr(slash + 1);
        // With "c:\docs\a.html" shown, both "#top" and "A.HTML#top" stay on the page and give the
        // anchor "top". A name with a folder in it goes on to the steps below, even if it leads
        // back to the same file.
        if (before.empty() || (before.find('\\') == std::string::npos && strcasecmp(before.c_str(), current.c_str()) == 0)) {
            d.kind = LinkDestination::Kind::anchor;
            d.anchor = name.substr(hash + 1);
            return d;
        }
    }
    // A drive path ("c:\...") is a local page, not an address, though it holds a colon.
    if (!local && !StartsWithDrive(name) && name.find(':') != std::string::npos) {
        d.kind = LinkDestination::Kind::address;
        // The address keeps the target as written, since the slashes in `name` have been turned.
        d.path = target;
        return d;
    }
    if (!StartsWithDrive(name))
        name = JoinRelative(currentPath, name);
    if (hash != std::string::npos) {
        // Joining may have moved the "#", so its place is looked up again.
        const std::size_t cut = name.rfind('#');
        d.anchor = name.substr(cut + 1);
        name.erase(cut);
    }
    // Decoding waits until the anchor is cut off, so a "%23" in a file name becomes part of the
    // name and does not start an anchor.
    name = Decoded(name);
    // A folder stands for its index page. If "index.html" is not a file, "index.htm" is taken
    // unchecked, and the last test below decides between file and missing.
    if (FsPathKind(name.c_str()) == 2) {
        std::string folder = name;
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
        name = folder + "index.html";
        if (FsPathKind(name.c_str()) != 1)
            name = folder + "index.htm";
    }
    d.path = name;
    d.kind = FsPathKind(name.c_str()) == 1 ? LinkDestination::Kind::file : LinkDestination::Kind::missing;
    return d;
}

}  // namespace kvviewer
