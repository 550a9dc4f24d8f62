// The viewer's search through its file window: see viewsearch.h.
#include "viewer/viewsearch.h"

#include <algorithm>
#include <vector>

#include <QChar>
#include <QString>

#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/textsearch.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"

WORD kvviewer::RunningSearchCount = 0;

namespace kvviewer {

namespace {

constexpr std::size_t kPatternCapacity = 260;

void ResetSearchCount() { RunningSearchCount = 0; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetSearchCount);

// One search from its start to its end: the counter and the searching flag follow it.
class RunningSearch {
public:
    explicit RunningSearch(TViewerFile& v) : v_(v)
    {
        ++RunningSearchCount;
        v_.abortSearch = false;
        v_.searching = true;
    }
    ~RunningSearch()
    {
        v_.searching = false;
        --RunningSearchCount;
    }
    RunningSearch(const RunningSearch&) = delete;
    RunningSearch& operator=(const RunningSearch&) = delete;

private:
    TViewerFile& v_;
};

long FindInBlock(const TViewerFile& v, const std::string& p, const ViewerSearchText& t, bool backwards,
                 std::size_t start)
{
    const BYTE* b = v.buffer.data();
    const std::size_t n = v.bytesRead;
    const bool ansi = v.fontKind != kFontAscii;
    const bool exact = t.caseSensitive || t.hex;
    if (backwards) {
        if (t.wholeWords)
            return exact ? FindWordBackCase(b, p.data(), n, p.size(), start)
                         : FindWordBack(b, p.data(), n, p.size(), start, ansi);
        return exact ? FindTextBackCase(b, p.data(), n, p.size(), start)
                     : FindTextBack(b, p.data(), n, p.size(), start, ansi);
    }
    if (t.wholeWords)
        return exact ? FindWordCase(b, p.data(), n, p.size(), start) : FindWord(b, p.data(), n, p.size(), start, ansi);
    return exact ? FindTextCase(b, p.data(), n, p.size(), start)
                 : FindTextEx(b, p.data(), n, p.size(), start, ansi, false, v.mode == kModeUtf8);
}

// UTF-16 text is searched in whole 2-byte units at even file positions, folding case per character.
char16_t UnitAt(const BYTE* b, std::size_t i) { return char16_t(b[i] | (b[i + 1] << 8)); }
char16_t FoldUnit(char16_t c) { return QChar(c).toLower().unicode(); }
bool IsWordUnit(char16_t c) { return c == u'_' || QChar(c).isLetterOrNumber(); }

std::u16string Utf16Pattern(const std::string& expanded, bool caseSensitive)
{
    std::u16string p = QString::fromUtf8(expanded.data(), qsizetype(expanded.size())).toStdU16String();
    if (!caseSensitive)
        std::transform(p.begin(), p.end(), p.begin(), FoldUnit);
    return p;
}

long FindUtf16InBlock(const TViewerFile& v, const std::u16string& p, const ViewerSearchText& t, bool backwards,
                      std::size_t start)
{
    const BYTE* b = v.buffer.data();
    const std::size_t n = v.bytesRead;
    const std::size_t plen = p.size() * 2;
    if (p.empty() || n < plen)
        return -1;
    const auto matches = [&](std::size_t off) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const char16_t c = UnitAt(b, off + 2 * k);
            if ((t.caseSensitive ? c : FoldUnit(c)) != p[k])
                return false;
        }
        if (!t.wholeWords)
            return true;
        const bool wordBefore = off >= 2 && IsWordUnit(UnitAt(b, off - 2));
        const bool wordAfter = off + plen + 1 < n && IsWordUnit(UnitAt(b, off + plen));
        return !wordBefore && !wordAfter;
    };
    const std::size_t odd = std::size_t(v.windowPos & 1);
    if (!backwards) {
        for (std::size_t off = start + ((odd + start) & 1); off + plen <= n; off += 2)
            if (matches(off))
                return long(off);
        return -1;
    }
    std::size_t off = std::min(start, n - plen);
    if (((odd + off) & 1) != 0) {
        if (off == 0)
            return -1;
        --off;
    }
    for (;; off -= 2) {
        if (matches(off))
            return long(off);
        if (off < 2)
            return -1;
    }
}

// Reads the window so that the search from `position` starts inside it; the offset to start at.
std::int64_t EnterWindow(TViewerFile& v, std::int64_t position, std::size_t patternLength, bool backwards)
{
    // UTF-16 blocks start at even positions, so that big-endian pairs are swapped whole.
    const std::int64_t align = v.mode == kModeUnicode ? ~std::int64_t(1) : ~std::int64_t(0);
    if (!backwards) {
        if (NeedsRead(v, position, WORD(patternLength)))
            ViewerReadBlock(v, position & align);
    } else if (position < v.windowPos || position >= v.windowPos + v.bytesRead) {
        const std::int64_t from = position + std::int64_t(patternLength) - kViewerBlockSize;
        ViewerReadBlock(v, from < 0 ? 0 : from & align);
    }
    const std::int64_t offset = position - v.windowPos;
    return offset < 0 ? 0 : offset;
}

}  // namespace

bool PrepareSearchPattern(const ViewerSearchText& t, int fontKind, std::string& pattern)
{
    pattern.clear();
    if (t.hex) {
        BYTE bytes[kPatternCapacity];
        std::size_t count = 0;
        if (!ParseHexSearchText(t.text.c_str(), bytes, sizeof bytes, count) || count == 0)
            return false;
        pattern.assign(reinterpret_cast<const char*>(bytes), count);
        return true;
    }
    std::vector<char> expanded(t.text.size() * 2 + 1);
    ExpandEscapes(expanded.data(), t.text.c_str());
    pattern = expanded.data();
    if (fontKind == kFontAscii) {
        std::vector<char> oem(pattern.size() + 1);
        AnsiToOem(pattern.c_str(), oem.data());
        pattern = oem.data();
        if (!t.caseSensitive) {
            BYTE fold[256];
            BuildFoldTable(fold, false);
            for (char& c : pattern)
                c = char(fold[static_cast<BYTE>(c)]);
        }
    } else if (!t.caseSensitive) {
        AnsiLowerBuff(pattern.data(), UINT(pattern.size()));
    }
    return !pattern.empty();
}

void StartNewSearch(ViewerSearchState& s, bool backwards, std::int64_t top, std::int64_t bottom)
{
    s.backwards = backwards;
    s.searchStart = backwards ? bottom : top - 1;
}

bool PrepareFindNext(ViewerSearchState& s, bool shift, bool ctrl, bool keyF7, std::int64_t top, std::int64_t bottom)
{
    const bool once = shift && !keyF7;
    if (once)
        s.backwards = true;
    else if (ctrl)
        s.backwards = !s.backwards;
    if (s.backwards && (s.searchStart > bottom || s.searchStart < top))
        s.searchStart = bottom;
    return once;
}

ViewerSearchResult ViewerSearch(TViewerFile& v, ViewerSearchState& s, const ViewerSearchText& t, std::int64_t top,
                                const std::function<void(int percent)>& betweenBlocks)
{
    if (v.searching) {
        v.abortSearch = true;
        return ViewerSearchResult::busy;
    }
    RunningSearch running(v);
    const bool utf16 = v.mode == kModeUnicode && !t.hex;
    std::string p;
    std::u16string p16;
    if (utf16) {
        std::vector<char> expanded(t.text.size() * 2 + 1);
        ExpandEscapes(expanded.data(), t.text.c_str());
        p16 = Utf16Pattern(expanded.data(), t.caseSensitive);
        if (p16.empty())
            return ViewerSearchResult::notFound;
    } else if (!PrepareSearchPattern(t, v.fontKind, p)) {
        return ViewerSearchResult::badHex;
    }
    const auto len = utf16 ? std::int64_t(p16.size() * 2) : std::int64_t(p.size());

    const std::int64_t from = s.backwards ? s.searchStart - 1 : s.searchStart + 1;
    bool more = from >= 0;
    std::int64_t offset = more ? EnterWindow(v, from, std::size_t(len), s.backwards) : 0;
    while (more) {
        const long hit = utf16 ? FindUtf16InBlock(v, p16, t, s.backwards, std::size_t(offset))
                               : FindInBlock(v, p, t, s.backwards, std::size_t(offset));
        if (hit >= 0) {
            s.searchStart = v.windowPos + hit;
            s.foundPos = s.searchStart;
            return ViewerSearchResult::found;
        }
        std::int64_t next;
        if (!s.backwards) {
            next = v.windowPos + v.bytesRead - len;
            offset = 0;
            // A window shorter than the pattern (the file's end) gives no step forward.
            if (next <= v.windowPos)
                break;
        } else {
            next = v.windowPos - kViewerBlockSize + len;
            offset = kViewerBlockSize - len;
            if (next < 0) {
                offset += next;
                next = 0;
            }
        }
        if (betweenBlocks)
            betweenBlocks(v.fileSize != 0 ? int(next * 100 / v.fileSize) : 0);
        if (v.abortSearch) {
            ViewerReadBlock(v, top);
            return ViewerSearchResult::aborted;
        }
        if (!ViewerReadBlock(v, next))
            v.abortSearch = true;
        if (v.abortSearch) {
            ViewerReadBlock(v, top);
            return ViewerSearchResult::aborted;
        }
        more = s.backwards ? offset > 0 : v.windowPos < v.fileSize - len;
    }
    ViewerReadBlock(v, top);
    s.foundPos = kNoHit;
    s.searchStart = top - 1;
    return ViewerSearchResult::notFound;
}

}  // namespace kvviewer
