/*
 * Turns HTML into plain text in one forward pass and notes where links and anchors fall in that
 * text. Input slides a window over the source, and Converter steps through it: tags change flags,
 * list levels and owed line breaks, while text goes through PutText, Raw and Write, which counts
 * the output bytes. Those counts are the link and anchor offsets. ConvertHtmlFile runs the pass on
 * files, first taking text from the body on, and runs it again with another start when no body tag
 * turned up.
 */
#include "viewer/htmltext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "foundation/fileio.h"
#include "foundation/general.h"

void HtmlLinks::Clear()
{
    // The three vectors run in parallel, entry i of each describing the same link, so they must be
    // emptied together.
    targets.clear();
    starts.clear();
    lengths.clear();
}

void HtmlAnchors::Clear()
{
    names.clear();
    offsets.clear();
}

namespace {

// 49152 - 32768 = 16384 characters stay readable ahead of the position until the input ends.
// Attribute looks for a tag's end within that same distance, so a change to either constant
// changes how long a tag may be.
constexpr std::size_t kWindow = 49152;       // the input window
constexpr std::size_t kRefillAt = 32768;     // past this the rest moves to the front and the window fills
constexpr std::size_t kOutputChunk = 32768;  // output goes in pieces of this size
constexpr std::size_t kMaxPiece = 16383;     // the longest text put at once (a list item's indent)
constexpr std::size_t kMaxValue = 4095;      // the longest attribute value or link target kept
constexpr int kMaxListDepth = 32767;         // list nesting saturates here
constexpr int kListLevels = 32;              // levels below this keep a number and an "ordered" flag

// The Windows ANSI characters 0x80 to 0x9F as Unicode (the unassigned ones as themselves).
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// An ANSI character code (0-255) as UTF-8.
std::string AnsiChar(unsigned code)
{
    // A zero byte would end the text for many readers, so it becomes a blank.
    if (code == 0)
        return " ";
    if (code < 0x80)
        return std::string(1, static_cast<char>(code));
    // Below 0xA0 the table gives the Unicode value, above it the code is its own. Code 0xE9
    // becomes the two bytes C3 A9; code 0x80 becomes 0x20AC and so the three bytes E2 82 AC.
    const unsigned u = code < 0xA0 ? kAnsiHigh[code - 0x80] : code;
    std::string s;
    if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (u & 0x3F));
    return s;
}

// One plain letter for each code from 256 to 383, the accent dropped: code 352 (S with caron) is
// index 96, an "S". The string must keep its 128 letters, as NumericChar indexes it without a
// further check.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzf";

// A numeric character reference's value as text.
std::string NumericChar(std::int64_t v)
{
    // Values up to 255 count as Windows characters, so 150 gives a real en dash from the table,
    // while 8211, the dash's Unicode number, gives a plain "-" below.
    if (v >= 0 && v <= 255)
        return AnsiChar(static_cast<unsigned>(v));
    if (v >= 256 && v <= 383)
        return std::string(1, kLatinExtendedA[static_cast<std::size_t>(v - 256)]);
    if (v >= 8192 && v <= 8203)
        return " ";
    if (v >= 8208 && v <= 8213)
        return "-";
    if ((v >= 8216 && v <= 8219) || v == 8242 || v == 8245)
        return "'";
    if ((v >= 8220 && v <= 8223) || v == 8243 || v == 8246)
        return "\"";
    switch (v) {
    case 8248: return "^";
    case 8249: return "<";
    case 8250: return ">";
    case 8364: return AnsiChar(0x80);
    default: return "-";
    }
}

struct NamedChar {
    std::string_view name;
    unsigned code;
};
// Searched before the Latin-1 names. The codes are Windows character codes that go through
// AnsiChar, which is why the euro stands here as 0x80.
constexpr NamedChar kFirstNames[] = {
    {"&lt", '<'},       {"&gt", '>'},       {"&amp", '&'},     {"&quot", '"'},    {"&tilde", '~'},
    {"&xyxy", 0xF9},    {"&bull", '*'},     {"&prime", '\''},  {"&frasl", '/'},   {"&ensp", ' '},
    {"&emsp", ' '},     {"&thinsp", ' '},   {"&ndash", '-'},   {"&mdash", '-'},   {"&lsquo", '\''},
    {"&rsquo", '\''},   {"&euro", 0x80},
};
// The Latin-1 names in code order from 160.
constexpr std::string_view kLatin1Names[96] = {
    "&nbsp",   "&iexcl",  "&cent",   "&pound",  "&curren", "&yen",    "&brvbar", "&sect",   "&uml",    "&copy",
    "&ordf",   "&laquo",  "&not",    "&shy",    "&reg",    "&macr",   "&deg",    "&plusmn", "&sup2",   "&sup3",
    "&acute",  "&micro",  "&para",   "&middot", "&cedil",  "&sup1",   "&ordm",   "&raquo",  "&frac14", "&frac12",
    "&frac34", "&iquest", "&Agrave", "&Aacute", "&Acirc",  "&Atilde", "&Auml",   "&Aring",  "&AElig",  "&Ccedil",
    "&Egrave", "&Eacute", "&Ecirc",  "&Euml",   "&Igrave", "&Iacute", "&Icirc",  "&Iuml",   "&ETH",    "&Ntilde",
    "&Ograve", "&Oacute", "&Ocirc",  "&Otilde", "&Ouml",   "&times",  "&Oslash", "&Ugrave", "&Uacute", "&Ucirc",
    "&Uuml",   "&Yacute", "&THORN",  "&szlig",  "&agrave", "&aacute", "&acirc",  "&atilde", "&auml",   "&aring",
    "&aelig",  "&ccedil", "&egrave", "&eacute", "&ecirc",  "&euml",   "&igrave", "&iacute", "&icirc",  "&iuml",
    "&eth",    "&ntilde", "&ograve", "&oacute", "&ocirc",  "&otilde", "&ouml",   "&divide", "&oslash", "&ugrave",
    "&uacute", "&ucirc",  "&uuml",   "&yacute", "&thorn",  "&yuml",
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The input window: a look-ahead of at least 16 KB behind the scan position, the window's end
// marked by a zero (a zero in the data is read as a blank).
class Input {
public:
    // The extra byte holds the closing zero when the window is full. The reader is kept by
    // reference and must outlive this object.
    explicit Input(const HtmlReader& reader) : reader_(reader), buffer_(kWindow + 1, '\0') { Fill(); }
    // The character i places ahead of the position; 0 past the window's end.
    char At(std::size_t i) const { return pos_ + i < len_ ? buffer_[pos_ + i] : '\0'; }
    bool AtEnd() const { return pos_ >= len_; }
    // The offset of the next ">" within limit characters of the position, else limit (or the
    // window's end). What was searched is remembered, so a run of tags without an end is read once.
    std::size_t NextTagEnd(std::size_t limit)
    {
        // Offsets count from the start of the stream and not of the window, so what is remembered
        // stays valid after Fill has moved the data.
        const std::uint64_t here = base_ + pos_;
        const std::uint64_t stop = base_ + std::min(len_, pos_ + limit);
        // The position only moves forward, so a remembered ">" that is not yet passed is still the
        // nearest one. It may lie beyond the limit, hence the min.
        if (gtKnown_ && gtAt_ >= here)
            return static_cast<std::size_t>(std::min(gtAt_, stop) - here);
        for (std::uint64_t at = std::max(here, searchedTo_); at < stop; ++at) {
            if (buffer_[static_cast<std::size_t>(at - base_)] == '>') {
                gtKnown_ = true;
                gtAt_ = at;
                return static_cast<std::size_t>(at - here);
            }
        }
        // The next search goes on from here instead of reading the same characters again.
        searchedTo_ = std::max(searchedTo_, stop);
        return static_cast<std::size_t>(stop - here);
    }
    void Advance(std::size_t n)
    {
        // The position stops at the window's end, so a step past the last character cannot make
        // the remaining length negative in Fill.
        pos_ = std::min(pos_ + n, len_);
        if (pos_ > kRefillAt)
            Fill();
    }

private:
    void Fill()
    {
        if (pos_ > 0) {
            base_ += pos_;
            std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
            len_ -= pos_;
            pos_ = 0;
        }
        // The reader may deliver less than asked, so it is called until the window is full. Only a
        // count of 0, or one larger than the room offered, ends the input, and the reader is not
        // called again after that.
        while (!ended_ && len_ < kWindow) {
            const std::size_t got = reader_ ? reader_(buffer_.data() + len_, kWindow - len_) : 0;
            if (got == 0 || got > kWindow - len_) {
                ended_ = true;
                break;
            }
            // Zeros in the data are replaced so that a 0 from At means the window's end and
            // nothing else; ValueAt stops on it.
            std::replace(buffer_.begin() + static_cast<std::ptrdiff_t>(len_),
                         buffer_.begin() + static_cast<std::ptrdiff_t>(len_ + got), '\0', ' ');
            len_ += got;
        }
        buffer_[len_] = '\0';
    }

    const HtmlReader& reader_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, len_ = 0;
    bool ended_ = false;
    std::uint64_t base_ = 0;        // the stream offset of the window's start
    std::uint64_t searchedTo_ = 0;  // no ">" lies between the searches' starts and this offset
    std::uint64_t gtAt_ = 0;        // the stream offset of a ">" found
    bool gtKnown_ = false;
};

class Converter {
public:
    Converter(const HtmlReader& in, const HtmlWriter& out, HtmlLinks* links, HtmlAnchors* anchors, bool braces,
              HtmlStart start)
        : in_(in), out_(out), links_(links), anchors_(anchors), braces_(braces), start_(start),
          outputOn_(start == HtmlStart::Everything)
    {
    }

    // Returns the number of bytes put out. A pass that starts at the body and meets no body tag
    // returns -2 if the head's end was seen and -1 if not, and ConvertHtmlFile picks its second
    // pass by that. An open link is closed before the last flush, so that its brace still gets out
    // and its length is recorded.
    std::int64_t Run()
    {
        while (!in_.AtEnd())
            Step();
        CloseLink();
        Flush(true);
        if (start_ == HtmlStart::Body && !bodySeen_)
            return headEnded_ ? -2 : -1;
        return position_;
    }

private:
    // ---- output ----

    void Write(char c)
    {
        pending_ += c;
        // Counted here, at the only place where bytes are added, so offsets match the output
        // whatever is still waiting in pending_.
        ++position_;
        if (pending_.size() > kOutputChunk)
            Flush(false);
    }
    void Flush(bool all)
    {
        const std::size_t n = all ? pending_.size() : kOutputChunk;
        // Once the writer returns false it is not called again. The scan runs on all the same,
        // dropping the pieces and counting their bytes.
        if (writing_ && n > 0 && out_)
            writing_ = out_(pending_.data(), n);
        pending_.erase(0, n);
    }
    // One byte, leading line breaks dropped.
    void Raw(char c)
    {
        // Breaks before the first other byte are neither written nor counted, so the text starts
        // at offset 0.
        const bool lineBreak = c == '\r' || c == '\n';
        if (dropLeadingBreaks_ && lineBreak)
            return;
        if (!lineBreak)
            dropLeadingBreaks_ = false;
        Write(c);
    }
    void PutBreakFor(char first)
    {
        if (!breakPending_)
            return;
        breakPending_ = false;
        // A piece that begins with a line break pays the owed one itself. After "</p>" a break is
        // owed, and the "\r\n\r\n" of a following "<p>" replaces it, which gives one empty line
        // and not two.
        if (first != '\r' && first != '\n') {
            Raw('\r');
            Raw('\n');
        }
    }
    void PutText(std::string_view piece)
    {
        // While output is off the text is dropped before any state changes, so an owed break stays
        // owed.
        if (!outputOn_ || piece.empty())
            return;
        piece = piece.substr(0, kMaxPiece);
        PutBreakFor(piece.front());
        for (char c : piece)
            Raw(c);
        atLineStart_ = piece.back() == '\r' || piece.back() == '\n';
    }
    void PutChar(char c) { PutText(std::string_view(&c, 1)); }
    void PutWords(std::string_view text)
    {
        // Blanks at the front are dropped where Step would drop them too: after a collapsed blank,
        // at a line's start and when a break is owed.
        if (collapsed_ || atLineStart_ || breakPending_)
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
        PutText(text);
    }
    void PutNewLine() { PutText("\r\n"); }
    void NewLineUnlessAtStart()
    {
        if (!atLineStart_)
            PutNewLine();
    }
    void BreakUnlessAtStart()
    {
        // The break is only noted here and written with the next text, so several closing tags in
        // a row give one break and those at the document's end give none.
        if (!atLineStart_)
            breakPending_ = true;
    }
    void PutBrace(char brace)
    {
        // An opening brace does not count as text: blanks after it at a line's start are still
        // dropped, and a paragraph tag there adds no empty line.
        const bool lineStart = atLineStart_;
        PutChar(brace);
        atLineStart_ = lineStart;
    }

    // ---- links and anchors ----

    void AddLink(const std::string& target, std::int64_t start)
    {
        // The length is taken from the current position, so this must be called after the link's
        // text and closing brace are out. Both braces count as part of the link. Without a target
        // the text stays, but no link is recorded.
        if (links_ == nullptr || target.empty())
            return;
        links_->targets.push_back(target);
        links_->starts.push_back(start);
        links_->lengths.push_back(position_ - start);
    }
    void AddAnchor(std::string name)
    {
        if (anchors_ == nullptr || name.empty())
            return;
        if (name.front() == '#')
            name.erase(0, 1);
        anchors_->names.push_back(std::move(name));
        anchors_->offsets.push_back(position_);
    }
    void CloseLink()
    {
        // Called for "</a", for the next "<a" and at the end of the input, so links never nest and
        // a second call does nothing.
        if (!inLink_)
            return;
        if (braces_)
            PutChar('}');
        AddLink(linkTarget_, linkStart_);
        linkTarget_.clear();
        inLink_ = false;
    }
    // A link whose text is put at once (frames, image map areas).
    void PutWholeLink(const std::string& target, const std::string& text)
    {
        const std::int64_t start = position_;
        if (braces_)
            PutBrace('{');
        PutWords(text);
        if (braces_)
            PutChar('}');
        AddLink(target, start);
    }

    // ---- references ----

    // The reference at offset at of the window as text; consumed: its length (0: not one).
    std::string Reference(std::size_t at, std::size_t& consumed) const
    {
        consumed = 0;
        if (in_.At(at + 1) == '#') {
            std::size_t i = at + 2;
            std::int64_t value = 0;
            bool digits = false;
            // An "x" counts as the hexadecimal mark only with a hex digit after it; otherwise no
            // digits are found and the "&" stays as text.
            const bool hex = (in_.At(i) == 'x' || in_.At(i) == 'X') && IsHexDigit(in_.At(i + 1));
            if (hex) {
                ++i;
                for (; IsHexDigit(in_.At(i)); ++i, digits = true) {
                    const char c = AsciiUpperChar(in_.At(i));
                    // Held at 1 << 30 in each round so that no number of digits can overflow.
                    // NumericChar turns so large a value into "-".
                    value = std::min<std::int64_t>(value * 16 + (IsDigit(c) ? c - '0' : c - 'A' + 10), 1 << 30);
                }
            } else {
                for (; IsDigit(in_.At(i)); ++i, digits = true)
                    value = std::min<std::int64_t>(value * 10 + (in_.At(i) - '0'), 1 << 30);
            }
            if (!digits)
                return {};
            consumed = i - at + (in_.At(i) == ';' ? 1 : 0);
            return NumericChar(value);
        }
        auto startsWith = [&](std::string_view name) {
            for (std::size_t k = 0; k < name.size(); ++k)
                if (in_.At(at + k) != name[k])
                    return false;
            return true;
        };
        auto take = [&](std::string_view name, unsigned code, std::size_t& used) {
            used = name.size() + (in_.At(at + name.size()) == ';' ? 1 : 0);
            return AnsiChar(code);
        };
        for (const NamedChar& n : kFirstNames)
            if (startsWith(n.name))
                return take(n.name, n.code, consumed);
        // The index gives the code: "&copy" is entry 9 and so 169. Entry 0, "&nbsp", becomes an
        // ordinary blank, whereas the number 160 keeps the no-break space.
        for (unsigned i = 0; i < 96; ++i)
            if (startsWith(kLatin1Names[i]))
                return take(kLatin1Names[i], i == 0 ? ' ' : 160 + i, consumed);
        return {};
    }

    // ---- tags ----

    // Whether the tag at the position is name (given with its "<", letters compared without
    // case) followed by a blank or ">".
    bool IsTag(std::string_view name) const
    {
        for (std::size_t i = 0; i < name.size(); ++i)
            if (AsciiUpperChar(in_.At(i)) != AsciiUpperChar(name[i]))
                return false;
        // The character after the name must end it, so "<a" does not match "<area" and "<frame"
        // does not match "<frameset".
        const char after = in_.At(name.size());
        return IsBlank(after) || after == '>';
    }
    // "<h" (or "</h") with a digit, then a blank or ">".
    bool IsHeading(std::size_t nameLength) const
    {
        // nameLength counts up to and including the "h": 2 for "<h1", 3 for "</h1". The caller has
        // already told opening tags from closing ones.
        if (AsciiUpperChar(in_.At(nameLength - 1)) != 'H' || !IsDigit(in_.At(nameLength)))
            return false;
        const char after = in_.At(nameLength + 1);
        return IsBlank(after) || after == '>';
    }

    // The value of an attribute of the tag at the position (up to its ">"); empty when absent.
    std::string Attribute(std::string_view name)
    {
        // The limit is the look-ahead that Input keeps, 16384 characters. A tag whose end lies
        // further off is searched only that far.
        const std::size_t end = in_.NextTagEnd(kWindow - kRefillAt);
        const bool withEquals = name.back() == '=';
        for (std::size_t at = 1; at + name.size() <= end; ++at) {
            bool match = true;
            for (std::size_t k = 0; k < name.size() && match; ++k)
                match = AsciiUpperChar(in_.At(at + k)) == AsciiUpperChar(name[k]);
            // A name given without "=" must not run on into a letter or digit, and blanks may
            // stand before its "=". A name given with "=" must have it directly after the name.
            if (!match || (!withEquals && IsAlnum(in_.At(at + name.size()))))
                continue;
            std::size_t i = at + name.size();
            while (i < end && IsBlank(in_.At(i)))
                ++i;
            if (!withEquals && i < end && in_.At(i) == '=')
                ++i;
            while (i < end && IsBlank(in_.At(i)))
                ++i;
            return ValueAt(i, end);
        }
        return {};
    }
    std::string ValueAt(std::size_t i, std::size_t end) const
    {
        char quote = '\0';
        if (in_.At(i) == '"' || in_.At(i) == '\'')
            quote = in_.At(i++);
        std::string value;
        while (in_.At(i) != '\0' && value.size() < kMaxValue) {
            const char c = in_.At(i);
            // A quoted value runs to the same quote, even past a ">" inside it. An unquoted one
            // ends at a blank, a ">", a double quote or the tag's end.
            if (quote != '\0' ? c == quote : (i >= end || IsBlank(c) || c == '>' || c == '"'))
                break;
            std::size_t used = 0;
            const std::string decoded = c == '&' ? Reference(i, used) : std::string();
            if (used > 0) {
                // References are decoded in values too, so a target written with "&amp;" is
                // recorded with "&".
                value += decoded;
                i += used;
                continue;
            }
            value += c == '\r' || c == '\n' ? ' ' : c;
            ++i;
        }
        // A reference can add up to three bytes at once: 4094 bytes still pass the loop's test and
        // may become 4097, which is cut back to 4095.
        if (value.size() > kMaxValue)
            value.resize(kMaxValue);
        return value;
    }

    static std::string AfterLastSlash(const std::string& text)
    {
        const std::size_t cut = text.rfind('/');
        return cut == std::string::npos ? text : text.substr(cut + 1);
    }

    void EnterList(bool ordered)
    {
        // The depth is raised first, so lists use levels 1 to 31 of the arrays. Level 0 stays
        // unordered, and an item outside a list gets "* ". Deeper levels are only counted, so that
        // their closing tags still pair up.
        depth_ = std::min(depth_ + 1, kMaxListDepth);
        if (depth_ >= kListLevels)
            return;
        ordered_[depth_] = ordered;
        if (ordered) {
            const std::string start = Attribute("start=");
            std::int64_t n = 0;
            // Only one to nine digits are accepted as a start number: "5" makes the first item "5.
            // ", while "-3" or a missing value starts at 1.
            bool number = !start.empty() && start.size() < 10;
            for (char c : start)
                number = number && IsDigit(c);
            if (number)
                for (char c : start)
                    n = n * 10 + (c - '0');
            next_[depth_] = number ? n : 1;
        }
    }
    void LeaveList()
    {
        if (depth_ < kListLevels)
            ordered_[depth_] = false;
        // Held at 0, so surplus closing tags do no harm to the array index. Only the end of the
        // outermost list asks for a new line.
        depth_ = std::max(depth_ - 1, 0);
        if (depth_ == 0)
            NewLineUnlessAtStart();
    }
    void ListItem()
    {
        NewLineUnlessAtStart();
        // Two blanks for each level: the third item of an ordered list at depth 2 starts with four
        // blanks and "3. ". PutText puts no more than kMaxPiece at once, so the indent is held to
        // that.
        PutText(std::string(std::min<std::size_t>(2 * static_cast<std::size_t>(depth_), kMaxPiece), ' '));
        if (depth_ >= kListLevels || !ordered_[depth_])
            PutText("* ");
        else
            PutText(std::to_string(next_[depth_]++) + ". ");
        // The marker counts as the line's start, so blanks after it are dropped and a "<p>" inside
        // the item does not push the text to another line.
        atLineStart_ = true;
    }

    void Image()
    {
        std::string text = Attribute("alt=");
        // A picture inside a link needs some text to stand for the link, so the file name and then
        // "image" fill in for a missing alt text. Outside a link a picture with neither alt text
        // nor an image map puts nothing.
        if (inLink_) {
            if (text.empty())
                text = AfterLastSlash(Attribute("src="));
            if (text.empty())
                text = "image";
        } else {
            if (text.empty()) {
                text = Attribute("usemap=");
                // A picture used as an image map is named after its map and starts on a new line.
                if (!text.empty())
                    PutNewLine();
                if (!text.empty() && text.front() == '#')
                    text.erase(0, 1);
            }
            if (text == ".")
                text.clear();
        }
        if (text.empty())
            return;
        PutText("[");
        PutWords(text);
        PutText("]");
    }

    // Acts on the tag at the position without moving it; Step skips the tag's characters
    // afterwards. savedCollapsed tells whether the last thing put before the tag was a collapsed
    // blank.
    void StartTag(bool savedCollapsed)
    {
        if (in_.At(1) == '!' && in_.At(2) == '-' && in_.At(3) == '-') {
            inComment_ = true;
        } else if (IsTag("<body")) {
            outputOn_ = true;
            bodySeen_ = true;
        } else if (IsTag("<frameset")) {
            outputOn_ = true;
        } else if (IsTag("<script")) {
            inScript_ = true;
        } else if (IsTag("<a")) {
            CloseLink();
            const std::string href = Attribute("href");
            if (!href.empty()) {
                // Step cleared the flag at the "<". With it restored, a blank on each side of the
                // link's tag gives one blank in the text and not two.
                collapsed_ = savedCollapsed;
                linkTarget_ = href;
                // Taken before the brace is put, so the link's range begins with the brace.
                linkStart_ = position_;
                inLink_ = true;
                if (braces_)
                    PutBrace('{');
            }
            AddAnchor(Attribute("name="));
        } else if (IsTag("<frame")) {
            // The frame becomes a link of its own line, named by its name, else by the last part
            // of its address, else "frame".
            const std::string target = Attribute("src=");
            std::string text = Attribute("name=");
            if (text.empty())
                text = AfterLastSlash(target);
            if (text.empty())
                text = "frame";
            PutWholeLink(target, text);
            PutNewLine();
        } else if (IsTag("<map")) {
            NewLineUnlessAtStart();
        } else if (IsTag("<area")) {
            std::string text = Attribute("alt=");
            const std::string target = Attribute("nohref").empty() ? Attribute("href") : std::string();
            if (text.empty())
                text = AfterLastSlash(target);
            if (text.empty())
                text = "imagemap";
            if (!target.empty())
                PutWholeLink(target, text);
            else
                PutWords(text);
        } else if (IsTag("<pre")) {
            pre_ = true;
        } else if (IsTag("<xmp")) {
            xmp_ = true;
        } else if (IsTag("<tt")) {
            tt_ = true;
        } else if (IsTag("<img")) {
            Image();
        } else if (IsTag("<br")) {
            PutNewLine();
        } else if (IsTag("<blockquote") || IsTag("<div") || IsTag("<center")) {
            NewLineUnlessAtStart();
        } else if (IsTag("<p") || IsHeading(2)) {
            // Two breaks end the line and leave one empty line. At a line's start nothing is
            // added, so paragraph tags in a row do not pile up empty lines.
            if (!inLink_ && !atLineStart_)
                PutText("\r\n\r\n");
        } else if (IsTag("<tr")) {
            NewLineUnlessAtStart();
            firstCell_ = true;
        } else if (IsTag("<ol")) {
            EnterList(true);
        } else if (IsTag("<ul") || IsTag("<menu") || IsTag("<dir")) {
            NewLineUnlessAtStart();
            EnterList(false);
        } else if (IsTag("<li")) {
            ListItem();
        } else if (IsTag("<table")) {
            ++tableDepth_;
            firstCell_ = true;
        } else if (IsTag("<th") || IsTag("<td")) {
            // Cells are parted by two blanks, so the first one after "<tr" or "<table" gets none
            // before it.
            if (firstCell_)
                firstCell_ = false;
            else
                PutText("  ");
        } else if (IsTag("<dt")) {
            BreakUnlessAtStart();
        } else if (IsTag("<dl") || IsTag("<dd")) {
            NewLineUnlessAtStart();
        } else if (IsTag("<hr")) {
            PutText("\r\n------------------------------------\r\n");
        }
        // Read after the tag has put its own text, so the anchor of a list item points behind its
        // marker.
        AddAnchor(Attribute("id="));
    }

    void EndTag()
    {
        if (IsTag("</head")) {
            headEnded_ = true;
            // A pass started with AfterHead gets its output switched on here; the other starts
            // only note that the head has ended.
            if (start_ == HtmlStart::AfterHead)
                outputOn_ = true;
        } else if (IsTag("</script")) {
            inScript_ = false;
        } else if (IsTag("</a")) {
            CloseLink();
        } else if (IsTag("</pre") || IsTag("</xmp") || IsTag("</tt")) {
            // The line is ended first, then the third character of the tag picks the flag to
            // clear: "p" for pre, "x" for xmp, otherwise tt.
            NewLineUnlessAtStart();
            (AsciiUpperChar(in_.At(2)) == 'P' ? pre_ : AsciiUpperChar(in_.At(2)) == 'X' ? xmp_ : tt_) = false;
        } else if (IsTag("</table")) {
            --tableDepth_;
            BreakUnlessAtStart();
        } else if (IsTag("</ol") || IsTag("</ul") || IsTag("</menu") || IsTag("</dir")) {
            LeaveList();
        } else if (IsTag("</dl") || IsTag("</div") || IsTag("</center") || IsTag("</p") || IsTag("</dd") ||
                   IsTag("</dt") || IsHeading(3) || IsTag("</blockquote")) {
            BreakUnlessAtStart();
        }
    }

    // ---- the scan ----

    void Step()
    {
        // One step handles one character, a reference or a comment's end. The order of the tests
        // matters: a comment hides everything up to its "-->", and "<" is tested before the output
        // and script flags, since the tags that switch those flags must be seen while text is
        // being skipped.
        const char c = in_.At(0);
        if (inComment_) {
            // The opening "<!--" is itself read one character at a time, so "<!-->" already closes
            // the comment.
            if (c == '-' && in_.At(1) == '-' && in_.At(2) == '>') {
                inComment_ = false;
                inTag_ = false;
                in_.Advance(3);
                return;
            }
            in_.Advance(1);
            return;
        }
        if (c == '<') {
            const bool saved = collapsed_;
            collapsed_ = false;
            inTag_ = true;
            if (in_.At(1) != '/')
                StartTag(saved);
            else
                EndTag();
            // Only the "<" is passed here. The rest of the tag goes through the inTag_ branch
            // below until its ">".
            in_.Advance(1);
            return;
        }
        if (inTag_) {
            if (c == '>')
                inTag_ = false;
            in_.Advance(1);
            return;
        }
        if (!outputOn_ || inScript_) {
            in_.Advance(1);
            return;
        }
        const bool preformatted = pre_ || xmp_ || tt_;
        if (IsBlank(c) && !preformatted) {
            // A run of blanks and line breaks gives one blank, and none at a line's start or
            // before an owed break. In preformatted text they are put as they stand.
            if (!collapsed_ && !atLineStart_ && !breakPending_) {
                PutChar(' ');
                collapsed_ = true;
            }
            in_.Advance(1);
            return;
        }
        std::size_t used = 0;
        // With used left at 0 the "&" is no reference and is put as itself, as in "AT&T". Decoded
        // text is not collapsed, so two "&nbsp;" in a row give two blanks.
        const std::string decoded = c == '&' ? Reference(0, used) : std::string();
        collapsed_ = false;
        if (used > 0) {
            PutText(decoded);
            in_.Advance(used);
            return;
        }
        PutChar(c);
        in_.Advance(1);
    }

    Input in_;
    // The writer is kept by reference, as the reader is in Input; HtmlToText builds and runs the
    // converter within one call, while both still exist.
    const HtmlWriter& out_;
    HtmlLinks* links_;
    HtmlAnchors* anchors_;
    const bool braces_;
    const HtmlStart start_;

    std::string pending_;
    // Bytes put out so far, those waiting in pending_ included.
    std::int64_t position_ = 0;
    bool writing_ = true;

    bool outputOn_;
    bool inTag_ = false, inComment_ = false, inScript_ = false;
    bool pre_ = false, xmp_ = false, tt_ = false;
    bool inLink_ = false;
    // The last thing put was a blank standing for a run of blanks, so further blanks are dropped.
    bool collapsed_ = false;
    // True from the beginning, so blanks and paragraph tags before the first text put nothing.
    bool atLineStart_ = true;
    bool breakPending_ = false;
    bool dropLeadingBreaks_ = true;
    bool firstCell_ = false;
    bool bodySeen_ = false, headEnded_ = false;

    int depth_ = 0;
    std::array<std::int64_t, kListLevels> next_{};
    std::array<bool, kListLevels> ordered_{};
    int tableDepth_ = 0;

    std::string linkTarget_;
    std::int64_t linkStart_ = 0;
};

}  // namespace

std::int64_t HtmlToText(const HtmlReader& in, const HtmlWriter& out, HtmlLinks* links, HtmlAnchors* anchors,
                        bool braces, HtmlStart start)
{
    // Links and anchors are appended to what the caller's lists hold; clearing them is the
    // caller's part.
    Converter converter(in, out, links, anchors, braces, start);
    return converter.Run();
}

namespace {

std::int64_t ConvertFileOnce(const std::string& input, const std::string& output, HtmlLinks* links,
                             HtmlAnchors* anchors, bool braces, HtmlStart start)
{
    // The target is created before the source is opened. If that fails the result is 0 and no
    // second pass follows; an unreadable source gives -1 in the body pass, so ConvertHtmlFile
    // tries once more and ends with 0.
    const FsHandle target = FsCreate(output.c_str(), faArchive);
    if (target == FsNoHandle)
        return 0;
    const FsHandle source = FsOpen(input.c_str(), fmOpenRead);
    if (source == FsNoHandle) {
        FsClose(target);
        return start == HtmlStart::Body ? -1 : 0;
    }
    const HtmlReader in = [source](char* buffer, std::size_t size) {
        const DWORD got = FsReadLong(source, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 32768)));
        // A read error counts as the end of the input, so the text converted up to there is kept.
        return LastFileError == 0 ? static_cast<std::size_t>(got) : 0;
    };
    const HtmlWriter out = [target](const char* data, std::size_t size) {
        const DWORD written = FsWriteLong(target, data, static_cast<DWORD>(size));
        // A short write counts as a failure just like an error and ends the writing.
        return LastFileError == 0 && written == size;
    };
    const std::int64_t result = HtmlToText(in, out, links, anchors, braces, start);
    FsClose(source);
    FsClose(target);
    return result;
}

}  // namespace

std::int64_t ConvertHtmlFile(const std::string& input, const std::string& output, HtmlLinks* links,
                             HtmlAnchors* anchors, bool braces)
{
    std::int64_t result = ConvertFileOnce(input, output, links, anchors, braces, HtmlStart::Body);
    if (result == -1 || result == -2) {
        // The first pass may already have recorded links, for example from a page that has frames
        // but no body. The second pass begins at offset 0 again, so the old entries must go.
        if (links != nullptr)
            links->Clear();
        if (anchors != nullptr)
            anchors->Clear();
        // Without a head's end nothing marks where the text begins, so all of it is taken;
        // otherwise the text after the head is.
        result = ConvertFileOnce(input, output, links, anchors, braces,
                                 result == -1 ? HtmlStart::Everything : HtmlStart::AfterHead);
    }
    return std::max<std::int64_t>(result, 0);
}
