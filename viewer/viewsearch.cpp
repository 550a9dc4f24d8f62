// The viewer's search through its file window: see viewsearch.h.
#include "viewer/viewsearch.h"

#include <vector>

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
                 : FindTextEx(b, p.data(), n, p.size(), start, ansi, v.mode == kModeUnicode, false);
}

// Reads the window so that the search from `position` starts inside it; the offset to start at.
std::int64_t EnterWindow(TViewerFile& v, std::int64_t position, std::size_t patternLength, bool backwards)
{
    if (!backwards) {
        if (NeedsRead(v, position, WORD(patternLength)))
            ViewerReadBlock(v, position);
    } else if (position < v.windowPos || position >= v.windowPos + v.bytesRead) {
        const std::int64_t from = position + std::int64_t(patternLength) - kViewerBlockSize;
        ViewerReadBlock(v, from < 0 ? 0 : from);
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

ViewerSearchResult ViewerSearch(TViewerFile& v, ViewerSearchState& s, const ViewerSearchText& t, std::int64_t top,
                                const std::function<void(int percent)>& betweenBlocks)
{
    if (v.searching) {
        v.abortSearch = true;
        return ViewerSearchResult::busy;
    }
    RunningSearch running(v);
    std::string p;
    if (!PrepareSearchPattern(t, v.fontKind, p))
        return ViewerSearchResult::badHex;
    const auto len = std::int64_t(p.size());

    const std::int64_t from = s.backwards ? s.searchStart - 1 : s.searchStart + 1;
    bool more = from >= 0;
    std::int64_t offset = more ? EnterWindow(v, from, p.size(), s.backwards) : 0;
    while (more) {
        const long hit = FindInBlock(v, p, t, s.backwards, std::size_t(offset));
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
