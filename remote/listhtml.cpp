// Listing lines a web proxy delivers: HTML folder pages (one link a line) and the "DIRECTORY" /
// "LINK" lists of proxies that answer FTP requests with text.
#include "remote/listhtml.h"

#include <algorithm>
#include <cstring>

#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "remote/listtext.h"

using namespace listtext;

namespace {

std::size_t FindNoCase(std::string_view s, std::string_view what, std::size_t from = 0)
{
    // Returning early for an empty pattern keeps it from matching at the first position.
    if (what.empty() || s.size() < what.size())
        return npos;
    for (std::size_t i = from; i + what.size() <= s.size(); ++i)
        if (StartsWithNoCase(s.substr(i), what))
            return i;
    return npos;
}

// Dot leaders, "&nbsp;" and square brackets become blanks.
std::string CleanProxyText(std::string_view text)
{
    // The marks become blanks instead of vanishing, so that the words on both sides stay apart for
    // the recognisers.
    std::string out(text);
    std::size_t last = npos;
    // Just the first dot of a pair is blanked, since the second may begin the next pair. In ". . .
    // ." this clears offsets 0, 2 and 4, and the line after the loop clears 6. A single dot, as in
    // "a.txt", survives.
    for (std::size_t p = out.find(". ."); p != npos; p = out.find(". .", p + 1)) {
        out[p] = ' ';
        last = p;
    }
    if (last != npos)
        out[last + 2] = ' ';
    for (std::size_t p = FindNoCase(out, "&nbsp;"); p != npos; p = FindNoCase(out, "&nbsp;", p + 1))
        out.replace(p, 6, " ");
    for (char& c : out)
        if (c == '[' || c == ']')
            c = ' ';
    return out;
}

}  // namespace

bool ParseHtmlListing(std::string_view line, std::string_view currentPath, std::string& name, bool& isDir,
                      bool& isLink, std::string& rest)
{
    name.clear();
    rest.clear();
    isDir = false;
    isLink = false;
    line = CutAtNul(line);
    currentPath = CutAtNul(currentPath);
    std::size_t r0 = 0;
    while (At(line, r0) == '\r' || At(line, r0) == '\n')
        ++r0;
    const std::string_view r = line.substr(r0);

    const std::size_t alt = FindNoCase(r, "alt=\"");
    // The icon's text tells the kind: alt="[DIR]" marks a folder. Without a closing quote the rest
    // of the line is searched.
    if (alt != npos) {
        const std::size_t end = r.find('"', alt + 5);
        const std::string_view icon = r.substr(alt + 5, end == npos ? npos : end - alt - 5);
        isDir = FindNoCase(icon, "dir") != npos;
        isLink = FindNoCase(icon, "link") != npos;
    }
    if (!isDir && FindNoCase(r, "<img") != npos) {
        const std::size_t src = FindNoCase(r, "src=\"");
        if (src != npos) {
            const std::size_t end = r.find('"', src + 5);
            std::string_view image = r.substr(src + 5, end == npos ? npos : end - src - 5);
            // Only the file name of the image counts; a "dir" in the path of the icons would
            // otherwise turn every file into a folder.
            const std::size_t slash = image.rfind('/');
            if (slash != npos)
                image = image.substr(slash + 1);
            isDir = FindNoCase(image, "dir") != npos;
        }
    }
    std::size_t link = FindNoCase(r, "a href=\"");
    std::size_t hrefAt = link == npos ? npos : link + 2;
    // A page may break the line inside the tag, so that "href" comes first on the next one.
    if (link == npos && StartsWithNoCase(r, "href=\"")) {
        link = 0;
        hrefAt = 0;
    }
    if (link == npos)
        return false;
    std::size_t tag = link;
    while (tag > 0 && r[tag] != '<')
        --tag;
    const std::size_t targetStart = hrefAt + 6;
    const std::size_t quote = r.find('"', targetStart);
    if (quote == npos || StartsWithNoCase(r.substr(targetStart), "http://")) {
        rest = CleanProxyText(r);
        return true;
    }
    std::string_view target = r.substr(targetStart, quote - targetStart);
    std::string_view path = target;
    if (StartsWithNoCase(target, "ftp://")) {
        const std::size_t slash = target.find('/', 6);
        if (slash == npos || slash + 1 == target.size())
            return false;
        path = target.substr(slash);
    }
    // A path that the current one starts with is this folder or one above it: in "/pub/src/" a
    // link to "/pub/" is dropped. An entry inside the folder has a longer path and cannot match.
    if (!path.empty() && path[0] == '/' && currentPath.starts_with(path))
        return false;
    if (!target.empty() && target.back() == '/') {
        isDir = true;
        target.remove_suffix(1);
    }
    // The trailing slash is gone by now, so the last part is the entry's own name. It is cut to
    // ListingNameMax while still encoded, decoded in place and then shortened to its new length:
    // "my%20file" becomes "my file".
    const std::size_t lastSlash = target.rfind('/');
    std::string decoded(target.substr(lastSlash == npos ? 0 : lastSlash + 1).substr(0, ListingNameMax));
    UrlDecode(decoded.data());
    decoded.resize(std::strlen(decoded.c_str()));
    name = decoded;

    std::size_t after = quote + 1;
    // Two passes, because the icon and the name may each have a link. A slash just before an end
    // tag, as in "docs/</A>", also marks a folder.
    for (int k = 0; k < 2; ++k) {
        // Case ignored: proxies write the end tag in either case.
        const std::size_t m = FindNoCase(r, "</A>", after);
        if (m == npos)
            break;
        if (m > 0 && r[m - 1] == '/')
            isDir = true;
        after = m + 4;
    }
    while (At(r, after) == ' ' || At(r, after) == '\t')
        ++after;
    std::size_t cut = tag;
    if (At(r, cut) != '<') {
        cut = r.find('<');
        if (cut == npos || cut > after)
            cut = tag;
    }
    std::string joined(r.substr(0, cut));
    joined.push_back(' ');
    joined.append(r.substr(std::min(after, r.size())));
    rest = CleanProxyText(joined);
    return true;
}

void ParseDirectoryLinkListing(std::string_view line, std::int64_t& size, std::uint32_t& dateTime, std::uint8_t& attr,
                               std::uint16_t& mode)
{
    attr = 0;
    mode = 0;
    line = CutAtNul(line);
    // This yields the date and a first size; a number with a K or M unit found below replaces that
    // size.
    ParseMonthNameDate(line, dateTime, size);
    std::string text(line);
    for (std::size_t p = 1; p < text.size(); ++p) {
        const char u = text[p];
        // The unit must end its word or be followed by B, so the M of "MARCH" is passed over. The
        // M of "AM" fails later, having no digits before it.
        if ((u != 'K' && u != 'M') || !(p + 1 == text.size() || text[p + 1] == ' ' || text[p + 1] == 'B'))
            continue;
        std::size_t e = p;
        if (e > 0 && text[e - 1] == ' ')
            --e;
        std::size_t b = e;
        while (b > 0 && (IsDigit(text[b - 1]) || text[b - 1] == '.'))
            --b;
        double v = 0;
        if (b == e || !ConvertDecimal(std::string_view(text).substr(b, e - b), v))
            continue;
        text.erase(b, e - b);
        // "12.5K" gives 12.5 * 1024 = 12800, and "2 MB" gives 2097152.
        const double scaled = v * (u == 'K' ? 1024.0 : 1048576.0);
        size = RealToLongint(scaled);
        break;
    }
    const std::string upper = UpperCopy(text, text.size());
    if (upper.find("DIRECTORY") != npos)
        attr |= ListingAttrDir;
    if (upper.find("LINK") != npos)
        attr |= ListingAttrLink;
}
