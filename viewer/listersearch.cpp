// The viewer's search: the find dialog, find next, and moving the pane to the hit. The search
// text and its options are shared by all viewer windows.
#include "viewer/listersearch.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "foundation/langunit.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/forms.h"
#include "platform/win16/msgbox.h"
#include "viewer/listunit.h"
#include "viewer/srchtxt.h"
#include "viewer/viewsettings.h"

using namespace kvviewer;

namespace {

ViewerSearchText SharedSearch;

void ResetListerSearch() { SharedSearch = ViewerSearchText(); }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetListerSearch);

}  // namespace

kvviewer::ViewerSearchText& ListerSharedSearch() { return SharedSearch; }

// The preset is just the direction the dialog opens with; the user's choice there decides. A
// running search serves messages, so this can be entered in the middle of one and has to leave it
// alone.
void TLister::EditFindClick(bool backwardPreset)
{
    if (file.searching)
        return;
    char text[260] = "";
    // At most 259 bytes are copied into the zeroed array, so the last byte stays a terminator even
    // for a longer text.
    std::strncpy(text, SharedSearch.text.c_str(), sizeof text - 1);
    bool whole = SharedSearch.wholeWords, caseSensitive = SharedSearch.caseSensitive;
    bool backwards = backwardPreset, hex = hexSearch_, regex = false;
    TWinControl* ownerControl = form_ != nullptr ? static_cast<TWinControl*>(form_) : this;
    if (!ShowViewerFindDialog(ownerControl, kListerSection, text, sizeof text, whole, caseSensitive, backwards, hex, regex,
                              false) ||
        text[0] == '\0')
        return;
    // A cancelled dialog or an empty text has returned by now, so the shared search that other
    // windows repeat changes only on a confirmed one.
    SharedSearch.text = text;
    SharedSearch.wholeWords = whole;
    SharedSearch.caseSensitive = caseSensitive;
    SharedSearch.hex = hex;
    hexSearch_ = hex;
    StartNewSearch(search, backwards, top, bottom);
    MoveToHit();
}

void TLister::EditFindnextClick(bool shift, bool ctrl, bool keyF7)
{
    if (file.searching)
        return;
    if (SharedSearch.text.empty()) {
        MessageBeep(0);
        EditFindClick(false);
        return;
    }
    const bool once = PrepareFindNext(search, shift, ctrl, keyF7, top, bottom);
    MoveToHit();
    // The direction has to hold until MoveToHit has searched, so a one-time backwards step is
    // undone here and not before.
    if (once)
        search.backwards = false;
}

void TLister::MoveToHit()
{
    const std::int64_t oldTop = top;
    // The messages (keys that abort, paint) are served every 20 ms while the search reads on.
    auto lastPump = std::chrono::steady_clock::now();
    const ViewerSearchResult result = ViewerSearch(file, search, SharedSearch, top, [&lastPump](int) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump < std::chrono::milliseconds(20) || Application == nullptr)
            return;
        lastPump = now;
        Application->ProcessMessages();
    });
    switch (result) {
    case ViewerSearchResult::found: {
        const std::int64_t hit = search.searchStart;
        std::int64_t t = oldTop;
        // Rows have a fixed width in these modes, so integer division gives the row start: with 16
        // bytes a row, a hit at 37 gives 37 / 16 * 16 = 32.
        if (file.mode == kModeBinary || file.mode == kModeHex)
            t = hit / layout.lineWidth * layout.lineWidth;
        else if (file.mode != kModeUnicode)
            t = ByteBefore(hit) == '\r' || ByteBefore(hit) == '\n' || hit == 0 ? hit : PrevLineStart(file, layout, hit);
        // Up to this many lines stay visible above the hit; near the start of the file the loop
        // ends at 0 with fewer.
        const int goBack = ReadListerInt("SearchGoBack", 3);
        for (int i = 0; i < goBack && t > 0 && file.mode != kModeUnicode; ++i)
            t = PrevLineStart(file, layout, t);
        top = std::min(t, maxTop);
        search.foundPos = hit;
        Invalidate();
        break;
    }
    case ViewerSearchResult::notFound:
        top = oldTop;
        search.foundPos = kNoHit;
        // One byte before top, as after a scroll, so the next search begins with the page on the
        // screen.
        search.searchStart = top - 1;
        SearchMessage(30005);
        break;
    case ViewerSearchResult::aborted:
        top = oldTop;
        SearchMessage(30004);
        break;
    case ViewerSearchResult::badHex: MessageBeep(MB_ICONHAND); break;
    case ViewerSearchResult::busy: break;
    }
}

// Gives -1 at the start of the file or when the read does not deliver the byte, which equals no
// line-end character in the caller's test.
int TLister::ByteBefore(std::int64_t position)
{
    if (position <= 0)
        return -1;
    if (NeedsRead(file, position - 1, 1) && !ViewerReadBlock(file, position - 1))
        return -1;
    // Worked out after the read, because loading a block can move the window the index counts
    // from.
    const std::int64_t at = position - 1 - file.windowPos;
    return at >= 0 && at < file.bytesRead ? file.buffer[static_cast<size_t>(at)] : -1;
}

void TLister::SearchMessage(WORD textNumber)
{
    MessageBeep(0);
    MessageBox(Handle(), SharedSearch.text.c_str(), LangStr(textNumber), MB_OK);
    Invalidate();
}
