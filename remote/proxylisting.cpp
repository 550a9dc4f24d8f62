/*
 * Turns HTML pages that list a folder into plain lines, tells such pages from error pages, and
 * works out folder paths. The functions keep no state and work on the text they are given.
 * ConvertHtmlListing gives a page line breaks but keeps most of its tags; ProxyLineText then
 * serves to blank out the tags within a piece of a line. IsProxyErrorPage judges a page by its
 * links, and ProxyErrorLines uses StripHtmlBody to get the readable text of a short one.
 */
#include "remote/proxylisting.h"
#include "foundation/general.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

// Only the text is lowered, so word must be given in lower case or it cannot match.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    // at is tested first because the subtraction is unsigned and would wrap for a position past
    // the end.
    if (at > text.size() || text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (AsciiLowerChar(text[at + i]) != word[i])
            return false;
    return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from = 0)
{
    if (word.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = from; i + word.size() <= text.size(); ++i)
        if (StartsWithNoCase(text, i, word))
            return i;
    return std::string_view::npos;
}

bool EndsTagName(char c)
{
    // The name must end here, so "pre" does not match "<preface>", and the order of "pre" and "p"
    // in the table does not matter.
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '>';
}

// The tags that shape the converted listing, by their name after '<'.
enum class ListingTag { Other, Break, ParagraphEnd, NewLine, PreOpen, PreClose, TtOpen, TtClose };

// Which shaping tag starts at page[at] (the character after '<'); len is the name's length.
ListingTag RecogniseTag(std::string_view page, std::size_t at, std::size_t& len)
{
    struct Name { std::string_view text; ListingTag tag; };
    static constexpr Name kNames[] = {
        {"pre", ListingTag::PreOpen}, {"/pre", ListingTag::PreClose}, {"tt", ListingTag::TtOpen},
        {"/tt", ListingTag::TtClose}, {"br", ListingTag::Break}, {"hr", ListingTag::Break},
        {"tr", ListingTag::NewLine}, {"/p", ListingTag::ParagraphEnd}, {"p", ListingTag::Break},
    };
    for (const Name& n : kNames) {
        if (StartsWithNoCase(page, at, n.text) && at + n.text.size() < page.size() &&
            EndsTagName(page[at + n.text.size()])) {
            len = n.text.size();
            return n.tag;
        }
    }
    // Headings "<h0" to "<h9" start a new line. The closing tags begin with a slash and fall
    // through to Other.
    if (at + 1 < page.size() && AsciiLowerChar(page[at]) == 'h' && page[at + 1] >= '0' && page[at + 1] <= '9') {
        len = 1;
        return ListingTag::NewLine;
    }
    len = 0;
    return ListingTag::Other;
}

// A link target that names a scheme ("http://", "ftp://", "mailto:") leads away from the folder:
// error pages link only such targets, folder pages link their entries relatively.
bool HasScheme(std::string_view target)
{
    std::size_t i = 0;
    while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '+' ||
                                 target[i] == '-' || target[i] == '.'))
        ++i;
    return i > 0 && i < target.size() && target[i] == ':' && std::isalpha(static_cast<unsigned char>(target[0]));
}

} // namespace

std::string ConvertHtmlListing(std::string_view page)
{
    std::string out;
    out.reserve(page.size() + page.size() / 8);
    // Counts open pre and tt tags together; while it is above zero, the page's own line breaks are
    // kept.
    int preDepth = 0;
    bool inTag = false, quoted = false;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        // Quoted text is copied untouched, so angle brackets or line breaks in a link target do
        // not disturb the tag handling.
        if (quoted) {
            out += c;
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
            out += c;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // Outside preformatted text a line break is only white space: "a\r\nb" becomes "a b",
            // since the second character finds the blank already there. Inside a tag it is also
            // folded, which keeps the tag on one line.
            if (preDepth > 0 && !inTag)
                out += c;
            else if (!out.empty() && out.back() != '\r' && out.back() != '\n' && out.back() != ' ')
                out += ' ';
            continue;
        }
        if (c == '>') {
            inTag = false;
            out += c;
            continue;
        }
        if (c != '<') {
            out += c;
            continue;
        }
        inTag = true;
        std::size_t len = 0;
        switch (RecogniseTag(page, i + 1, len)) {
        case ListingTag::Break:
            out += "\r\n";
            i += len + 1; // the name and the character after it
            inTag = false;
            continue;
        case ListingTag::ParagraphEnd:
            i += len + 1;
            inTag = false;
            continue;
        case ListingTag::NewLine:
            out += "\r\n";
            inTag = false;
            break;
        case ListingTag::PreOpen:
            out += '\r';
            ++preDepth;
            break;
        case ListingTag::PreClose:
            out += '\r';
            // A closing tag without an opening one must not push the count below zero, or the next
            // pre would have no effect.
            preDepth = std::max(0, preDepth - 1);
            break;
        case ListingTag::TtOpen:
            ++preDepth;
            break;
        case ListingTag::TtClose:
            preDepth = std::max(0, preDepth - 1);
            break;
        case ListingTag::Other:
            break;
        }
        // Reached by the cases that end in break, which keep their tag: "x<tr>" becomes "x", a
        // line break and "<tr>". The cases that use continue drop the tag name.
        out += c;
    }
    return out;
}

// One link without a scheme within the first 16383 characters makes the page a folder listing. A
// page with no links at all, even an empty one, counts as an error page.
bool IsProxyErrorPage(std::string_view page)
{
    const std::string_view head = page.substr(0, std::min<std::size_t>(page.size(), 16383));
    constexpr std::string_view kLink = "a href=\"";
    for (std::size_t at = FindNoCase(head, kLink); at != std::string_view::npos;
         at = FindNoCase(head, kLink, at + 1)) {
        if (!HasScheme(head.substr(at + kLink.size())))
            return false;
    }
    return true;
}

void StripHtmlBody(std::string& text)
{
    std::size_t start = 0;
    // Starts after a plain "<body>", else after "</head>", else at the beginning; a body tag with
    // attributes is not matched here but is removed with the other tags below.
    if (const std::size_t body = FindNoCase(text, "<body>"); body != std::string::npos)
        start = body + 6;
    else if (const std::size_t head = FindNoCase(text, "</head>"); head != std::string::npos)
        start = head + 7;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == ' '))
        ++start;
    std::string out;
    int depth = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            // A paragraph tag leaves a blank so that words on either side stay apart: "a<p>b"
            // gives "a b".
            if (depth == 0 && i + 2 < text.size() && AsciiLowerChar(text[i + 1]) == 'p' && text[i + 2] == '>')
                out += ' ';
            ++depth;
        } else if (c == '>' && depth > 0) {
            // Only a bracket that closes something is dropped; a lone '>' in the text is kept.
            --depth;
        } else if (depth == 0 && c != '\r') {
            out += c;
        }
    }
    text = std::move(out);
}

std::vector<std::string> ProxyErrorLines(std::string_view page)
{
    std::vector<std::string> lines;
    // Pages of 255 characters or more give no lines.
    if (page.size() >= 255)
        return lines;
    std::string text(page);
    StripHtmlBody(text);
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        if (end > from)
            lines.emplace_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// From "/a/b/", ".." leads to "/a/" and "c" to "/a/b/c/"; from "/" the way up stays at "/". A dir
// containing a slash replaces the whole path, cut at 258 characters. The result begins and ends
// with a slash in all cases.
std::string NextProxyDirectory(std::string_view current, std::string_view dir)
{
    std::string path;
    if (dir.find('/') != std::string_view::npos) {
        path = dir.substr(0, std::min<std::size_t>(dir.size(), 258));
    } else if (dir == "..") {
        path = current;
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        const std::size_t slash = path.rfind('/');
        path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    } else {
        path = current;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += dir;
    }
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    if (path.back() != '/')
        path += '/';
    return path;
}

bool IsProxyEntryName(std::string_view name)
{
    // The empty test comes first because front() needs a character. A leading '?' marks a link
    // that is only a query, not an entry.
    return !name.empty() && name != "." && name != ".." && name.front() != '?';
}

// Each tag and each "&nbsp;" becomes one blank, so columns stay separated: "12<td>3&nbsp;KB" gives
// "12 3 KB". The text must start outside a tag, and other entities stay as written.
std::string ProxyLineText(std::string_view rest)
{
    std::string text;
    text.reserve(rest.size());
    bool inTag = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
            text += ' ';
        } else if (c == '&' && StartsWithNoCase(rest, i, "&nbsp;")) {
            text += ' ';
            i += 5;
        } else {
            text += c;
        }
    }
    return text;
}
