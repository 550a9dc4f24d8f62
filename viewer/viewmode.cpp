// The viewer's display mode and character set: see viewmode.h.
#include "viewer/viewmode.h"

#include <algorithm>
#include <cctype>

namespace kvviewer {

namespace {

constexpr int kHintLimit = 5;
constexpr WORD kCharsetScan = 1024;
constexpr WORD kHeadScan = 259;
constexpr WORD kTagScan = 256;

// The cut at the first NUL means that a tag or charset name behind a NUL byte is not found in the
// result. When there is no NUL, find gives npos and substr keeps all n bytes.
std::string UpperText(const BYTE* data, std::size_t n)
{
    std::string s(reinterpret_cast<const char*>(data), n);
    s = s.substr(0, s.find('\0'));
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithNoCase(const std::string& name, const char* tail)
{
    // The length test comes first because name.end() minus the tail's length would point before
    // the start of a shorter name.
    const std::string t = tail;
    if (name.size() < t.size())
        return false;
    return std::equal(t.begin(), t.end(), name.end() - std::ptrdiff_t(t.size()),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

// The length of a well-formed UTF-8 sequence of two to four bytes at data[0], else 0.
int Utf8SequenceLength(const BYTE* data, std::size_t left)
{
    // Reads data[0] without a test, so the caller must have at least one byte left. C0 and C1 are
    // not accepted as lead bytes, since they could only begin overlong two-byte forms.
    const BYTE b = data[0];
    int n = 0;
    std::uint32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as none; DetectOemCharset then judges its
    // bytes one by one.
    if (left < std::size_t(n))
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((data[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds its low six bits: C3 84 starts with cp = 3 and ends with 3 * 64
        // + 4 = 0xC4.
        cp = (cp << 6) | (data[i] & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0, which is overlong, ED A0 80
    // gives the surrogate D800, and F4 90 80 80 gives 110000, above the last code point.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return (overlong || surrogate || cp > 0x10FFFF) ? 0 : n;
}

// 0xC4 counts for neither side, here or in IsOemLetterOrBox: it is a capital umlaut in
// Windows-1252 but a horizontal line in DOS code page 437.
bool IsAnsiUmlaut(BYTE b) { return b == 0xE4 || b == 0xF6 || b == 0xFC || b == 0xDC || b == 0xDF; }

bool IsOemLetterOrBox(BYTE b)
{
    switch (b) {
    case 0x84: case 0x94: case 0x81: case 0x8E: case 0x99: case 0x9A: case 0xB3: case 0xBA: case 0xCD:
        return true;
    default:
        return false;
    }
}

void ReadFromStart(TViewerFile& v, std::int64_t& top)
{
    // The caller's position, the known size and the byte count all go back to 0 before the read,
    // so nothing from the former view is carried into it.
    top = 0;
    v.fileSize = 0;
    v.bytesRead = 0;
    ViewerReadBlock(v, 0);
}

}  // namespace

ViewerStartSettings DecodeStartSettings(int startup)
{
    ViewerStartSettings s;
    // Startup 33 (0x21) gives m = 1 and f = 2: text mode with font 2, neither chosen per file.
    // Startup 0 leaves both automatic. Other unknown nibbles fall back to text and ANSI but still
    // switch the automatic choice off.
    const int m = startup & 15;
    const int f = (startup >> 4) & 15;
    s.autoMode = m == 0;
    s.autoFont = f == 0;
    s.mode = (m == 2 || m == 3) ? WORD(m) : kModeText;
    s.fontKind = (f == 2 || f == 3) ? f : kFontAnsi;
    // The hex view is not combined with the variable font; that pair becomes ANSI.
    if (s.mode == kModeHex && s.fontKind == kFontVariable)
        s.fontKind = kFontAnsi;
    return s;
}

WORD DetectTextKind(TViewerFile& v)
{
    const BYTE* b = v.buffer.data();
    const WORD n = v.bytesRead;
    int controls = 0;
    int lineEnds = 0;
    // Spaces count against control bytes, so the sum can go below 0: after three spaces it takes
    // eight NULs to reach the limit of 5. Stopping there loses nothing that matters, because the
    // result without a mark or UTF-8 hint is then binary whatever the line ends are.
    for (WORD i = 0; i < n && controls < kHintLimit; ++i) {
        if (b[i] < 9 || b[i] == 11 || b[i] == 12)
            ++controls;
        else if (b[i] == ' ')
            --controls;
        else if (b[i] == '\r' || b[i] == '\n')
            ++lineEnds;
    }
    const std::string head = UpperText(b, std::min<WORD>(n, kHeadScan));
    v.hasMark = false;
    // The order decides between hints: the FF FE and EF BB BF marks win over the "UTF-8" text and
    // the .utf name, and those win over the FE FF mark. swapPairs is only set here, never cleared,
    // so the caller must clear it first, as ViewerLoadText does.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        v.hasMark = true;
        return kModeUnicode;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        v.hasMark = true;
        return kModeUtf8;
    }
    if (head.find("UTF-8") != std::string::npos || EndsWithNoCase(v.currentName, ".utf"))
        return kModeUtf8;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        v.hasMark = true;
        v.swapPairs = true;
        return kModeUnicode;
    }
    // CR and LF count singly, so one CRLF pair already makes two line ends. A file with no line
    // break, or an empty one, is binary unless a hint above applied.
    return (controls >= kHintLimit || lineEnds < 2) ? kModeBinary : kModeText;
}

int DetectOemCharset(const TViewerFile& v)
{
    const BYTE* b = v.buffer.data();
    const std::size_t n = std::min<std::size_t>(v.bytesRead, kCharsetScan);
    int ansi = 0;
    int oem = 0;
    for (std::size_t i = 0; i < n && ansi < kHintLimit && oem < kHintLimit;) {
        // A UTF-8 "Ä" holds 0x84, a DOS "ä": the whole sequence counts as Windows text.
        const int seq = Utf8SequenceLength(b + i, n - i);
        // Without the jump over the whole sequence, C3 84 would give no Windows hint and one DOS
        // hint, and a UTF-8 text would get the DOS font.
        if (seq > 0) {
            ++ansi;
            i += std::size_t(seq);
            continue;
        }
        if (IsAnsiUmlaut(b[i]))
            ++ansi;
        else if (IsOemLetterOrBox(b[i]))
            ++oem;
        ++i;
    }
    // One hint is enough as long as the other side has none. With hints for both, or for neither,
    // the font in use stays.
    if (ansi > 0 && oem == 0)
        return kFontAnsi;
    if (ansi == 0 && oem > 0)
        return kFontAscii;
    return v.fontKind;
}

bool LooksLikeHtml(const TViewerFile& v)
{
    int score = 0;
    const std::size_t dot = v.currentName.rfind('.');
    if (dot != std::string::npos) {
        // Three letters are enough for both "htm" and "html", because the extension is cut before
        // the comparison.
        std::string ext = v.currentName.substr(dot + 1, 3);
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == "htm")
            ++score;
    }
    const std::string head = UpperText(v.buffer.data(), std::min<WORD>(v.bytesRead, kTagScan));
    // "<HTML>" and "<HEAD>" need their closing bracket right after the name, so a tag with
    // attributes gives no hint, while "<TITLE" and the doctype match with anything behind them.
    for (const char* tag : {"<HTML>", "<!DOCTYPE HTML", "<HEAD>", "<TITLE"})
        if (score < 2 && head.find(tag) != std::string::npos)
            ++score;
    // The body tag adds one hint at most, so it decides only for a file that already has one:
    // "page.html" with "<body" in its block reaches 2, while "page.txt" with the same bytes stays
    // at 1.
    if (score < 2) {
        // The body may lie anywhere in the block, behind NUL bytes too.
        std::string all(reinterpret_cast<const char*>(v.buffer.data()), v.bytesRead);
        for (char& c : all)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (all.find("<BODY") != std::string::npos)
            ++score;
    }
    return score >= 2;
}

bool ViewerLoadText(TViewerFile& v, const ViewerLoadOptions& options)
{
    ReadViewerFileSize(v);
    v.valid = true;
    // HTML mode outlasts a load only while the HTML command forces it; otherwise the new file
    // starts as text and must be recognised again.
    if (options.forcedMode != kModeHtml && v.mode == kModeHtml)
        v.mode = kModeText;
    if (v.mode == kModePicture)
        v.mode = kModeText;
    FreeHtmlData(v);
    v.lastErrorName.clear();
    // Both flags belong to the file before and must be cleared ahead of the read: DetectTextKind
    // looks for the marks in the bytes as they lie in the file.
    v.swapPairs = false;
    v.hasMark = false;
    ViewerReadBlock(v, 0);
    if (!v.valid)
        return false;
    if (options.autoMode) {
        switch (DetectTextKind(v)) {
        case kModeUnicode:
            v.mode = kModeUnicode;
            // The first read ran before the byte order was known, so a big-endian file is read
            // again now that mode and swapPairs are set.
            if (v.swapPairs)
                ViewerReadBlock(v, 0);
            break;
        case kModeUtf8:
            v.mode = kModeUtf8;
            break;
        case kModeBinary:
            // A binary finding replaces only text mode, so a hex or forced HTML view stays. A text
            // finding, below, replaces every mode except HTML.
            if (v.mode == kModeText)
                v.mode = kModeBinary;
            break;
        default:
            if (v.mode != kModeHtml)
                v.mode = kModeText;
            break;
        }
    }
    if (options.htmlAsText && LooksLikeHtml(v)) {
        v.mode = kModeHtml;
        ViewerReadBlock(v, 0);
    }
    // Only plain text needs the guess between the Windows and DOS character sets; the other modes
    // take the ANSI font.
    if (options.autoFont)
        v.fontKind = v.mode == kModeText ? DetectOemCharset(v) : kFontAnsi;
    return true;
}

void SwitchDisplayMode(TViewerFile& v, WORD mode, std::int64_t& top)
{
    const WORD old = v.mode;
    // The new mode is set before any read below, and the old one is kept to tell which data must
    // go or be read again.
    v.mode = mode;
    const bool fromHtml = old == kModeHtml && mode != kModeHtml;
    if (fromHtml)
        FreeHtmlData(v);
    // The buffer of a big-endian file was read for UTF-16 display, so another mode needs the bytes
    // read again, here at the position shown. swapPairs stays set for a later return to UTF-16.
    const bool fromBigEndian = old == kModeUnicode && v.swapPairs && mode != kModeUnicode;
    switch (mode) {
    case kModeUnicode:
        if (fromHtml) {
            top = 0;
            v.fileSize = 0;
        }
        ViewerReadBlock(v, 0);
        break;
    case kModeHtml:
        if (old != kModeHtml) {
            v.windowPos = 0;
            ReadFromStart(v, top);
        }
        break;
    default:
        // Between the other modes nothing is read: text, binary and hex show the same bytes, and
        // top stays where it is.
        if (fromHtml)
            ReadFromStart(v, top);
        else if (fromBigEndian)
            ViewerReadBlock(v, top);
        break;
    }
}

}  // namespace kvviewer
