// The viewer's search through its file window: see viewsearch.h.
#include "viewer/viewsearch.h"

#include <algorithm>
#include <cstring>
#include <memory>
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


struct SearchBlock {
    std::vector<BYTE> bytes = std::vector<BYTE>(kSearchBlockSize);
    std::int64_t pos = 0;
    std::size_t count = 0;
    std::size_t asked = 0;  // fewer read than asked: the file ends in this block
};

// The first block of a search is the window's size: Find Next mostly finds its hit close by.
constexpr std::size_t kFirstBlockSize = kViewerBlockSize;

// Reads `size` bytes (at most a block) at `position`; false when the file could not be read.
bool ReadSearchBlock(const TViewerFile& v, SearchBlock& b, std::int64_t position, std::size_t size)
{
    const std::int64_t got = ReadViewedBytes(v, position, b.bytes.data(), std::min(size, b.bytes.size()));
    if (got < 0)
        return false;
    b.pos = position;
    b.count = std::size_t(got);
    b.asked = size;
    return true;
}

long FindInBlock(const TViewerFile& v, const SearchBlock& block, const std::string& p, const ViewerSearchText& t,
                 bool backwards, std::size_t start)
{
    const BYTE* b = block.bytes.data();
    const std::size_t n = block.count;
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
    if (exact) {
        // The C library's search is the fastest forward search with case.
        if (start >= n || p.empty())
            return -1;
        const void* hit = memmem(b + start, n - start, p.data(), p.size());
        return hit == nullptr ? -1 : long(static_cast<const BYTE*>(hit) - b);
    }
    return FindTextEx(b, p.data(), n, p.size(), start, ansi, false, v.mode == kModeUtf8);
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

long FindUtf16InBlock(const SearchBlock& block, const std::u16string& p, const ViewerSearchText& t, bool backwards,
                      std::size_t start)
{
    const BYTE* b = block.bytes.data();
    const std::size_t n = block.count;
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
    const std::size_t odd = std::size_t(block.pos & 1);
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

// Whole words: a hit must see this many bytes on each side (a UTF-8 character, two UTF-16 units)
// to tell whether a letter touches it; blocks overlap by that much more, so a hit too close to a
// block's edge is taken from the block that overlaps there.
constexpr std::int64_t kWordMargin = 4;

bool BlockEndsTheFile(const SearchBlock& b) { return b.count < b.asked; }

// The hit's neighbours lie in the block (or the file ends there).
bool SeesItsNeighbours(const SearchBlock& b, long hit, std::int64_t len, std::int64_t margin)
{
    return (hit >= margin || b.pos == 0) && (hit + len + margin <= std::int64_t(b.count) || BlockEndsTheFile(b));
}

// The block in which the search from `position` starts; the offset to start at, -1 when it could
// not be read.
std::int64_t EnterBlock(const TViewerFile& v, SearchBlock& b, std::int64_t position, std::int64_t len,
                        std::int64_t margin, bool backwards)
{
    // UTF-16 blocks start at even positions, so that big-endian pairs are swapped whole.
    const std::int64_t align = v.mode == kModeUnicode ? ~std::int64_t(1) : ~std::int64_t(0);
    // Find Next mostly starts in the window read already: it is searched first, without reading.
    const std::int64_t windowEnd = v.windowPos + v.bytesRead;
    const bool windowEndsFile = windowEnd >= v.fileSize;
    const bool inWindow = v.bytesRead > 0 && position >= v.windowPos && position < windowEnd &&
                          (v.windowPos == 0 || position - v.windowPos >= margin) &&
                          (windowEndsFile || position + len + margin <= windowEnd);
    if (inWindow) {
        std::memcpy(b.bytes.data(), v.buffer.data(), v.bytesRead);
        b.pos = v.windowPos;
        b.count = v.bytesRead;
        b.asked = windowEndsFile ? b.count + 1 : b.count;
        return position - b.pos;
    }
    std::int64_t from = position - margin;
    if (backwards)
        from = position + len + margin - std::int64_t(kFirstBlockSize);
    if (!ReadSearchBlock(v, b, std::max<std::int64_t>(0, from) & align, kFirstBlockSize))
        return -1;
    return std::max<std::int64_t>(0, position - b.pos);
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
    const std::int64_t align = v.mode == kModeUnicode ? ~std::int64_t(1) : ~std::int64_t(0);
    const auto block = std::make_unique<SearchBlock>();
    SearchBlock& b = *block;
    const std::int64_t margin = t.wholeWords ? kWordMargin : 0;
    const std::int64_t step = utf16 ? 2 : 1;
    const auto find = [&](std::int64_t at) -> long {
        if (at < 0 || (!s.backwards && at >= std::int64_t(b.count)))
            return -1;
        at = std::min<std::int64_t>(at, std::max<std::int64_t>(0, std::int64_t(b.count) - 1));
        return utf16 ? FindUtf16InBlock(b, p16, t, s.backwards, std::size_t(at))
                     : FindInBlock(v, b, p, t, s.backwards, std::size_t(at));
    };
    bool more = from >= 0;
    std::int64_t offset = 0;
    if (more) {
        offset = EnterBlock(v, b, from, len, margin, s.backwards);
        if (offset < 0) {
            ViewerReadBlock(v, top);
            return ViewerSearchResult::aborted;
        }
    }
    while (more) {
        long hit = find(offset);
        while (hit >= 0 && !SeesItsNeighbours(b, hit, len, margin))
            hit = find(s.backwards ? hit - step : hit + step);
        if (hit >= 0) {
            s.searchStart = b.pos + hit;
            s.foundPos = s.searchStart;
            // The window is read where the hit is, as a search through the window would leave it.
            if (NeedsRead(v, s.searchStart, WORD(std::min<std::int64_t>(len, kViewerBlockSize))))
                ViewerReadBlock(v, s.searchStart & align);
            return ViewerSearchResult::found;
        }
        std::int64_t next;
        if (!s.backwards) {
            next = (b.pos + std::int64_t(b.count) - len - 2 * margin) & align;
            offset = 0;
            // The file's end, or a block that does not move on (the file shrank): the search ends.
            if (BlockEndsTheFile(b) || next <= b.pos)
                break;
        } else {
            if (b.pos == 0)
                break;
            next = b.pos - std::int64_t(kSearchBlockSize) + len + 2 * margin;
            offset = std::int64_t(kSearchBlockSize) - len - margin;
            if (next < 0) {
                offset += next;
                next = 0;
            }
        }
        if (betweenBlocks)
            betweenBlocks(v.fileSize != 0 ? int(next * 100 / v.fileSize) : 0);
        if (v.abortSearch || !ReadSearchBlock(v, b, next, kSearchBlockSize)) {
            ViewerReadBlock(v, top);
            return ViewerSearchResult::aborted;
        }
        more = s.backwards ? offset >= 0 : b.count >= std::size_t(len);
    }
    ViewerReadBlock(v, top);
    s.foundPos = kNoHit;
    s.searchStart = top - 1;
    return ViewerSearchResult::notFound;
}

}  // namespace kvviewer
