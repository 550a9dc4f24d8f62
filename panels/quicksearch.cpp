#include "panels/quicksearch.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "foundation/general.h"
#include "foundation/panelaccess.h"
#include "platform/host/globalreset.h"

HWND QuickSearchWindow = 0;

namespace {

struct QuickState {
    PanelSide side = PanelSide(1);
    int hit = -1;
    std::string text;
    bool open = false;
};
QuickState Quick;

void ResetQuickSearch()
{
    Quick = QuickState{};
    QuickSearchWindow = 0;
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetQuickSearch);

void SplitAtLastDot(const std::string& s, std::string& name, std::string& ext, bool& hasDot)
{
    const size_t dot = s.rfind('.');
    hasDot = dot != std::string::npos;
    name = hasDot ? s.substr(0, dot) : s;
    ext = hasDot ? s.substr(dot + 1) : std::string();
}

bool BeginsWith(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

void InvalidateRow(PanelSide side, int index, bool erase)
{
    RECT r {};
    if (PanelListItemRect(side, index, r) >= 0)
        InvalidatePanelList(side, &r, erase);
}

void MarkHit(PanelSide side, int n)
{
    tfilecollection* list = PanelFileList(side);
    if (Quick.hit >= 0 && Quick.hit != n && Quick.hit < list->Count()) {
        list->At(Quick.hit)->ExtFlags &= static_cast<BYTE>(~efQuickSearchHit);
        InvalidateRow(side, Quick.hit, true);
    }
    list->At(n)->ExtFlags |= efQuickSearchHit;
    TPanelState& st = PanelState[side];
    const int rows = st.VisibleRows - 4;
    if (st.ViewMode != vmBrief && n - PanelListTopIndex(side) > rows)
        PanelListSetTopIndex(side, std::max(0, n - rows));
    PanelListSetCaret(side, n);
    st.CursorIndex = n;
    InvalidateRow(side, n, true);
    Quick.hit = n;
}

}  // namespace

bool QuickSearchMatches(const std::string& entryName, const std::string& typed)
{
    std::string tName, tExt, eName, eExt;
    bool tDot = false, eDot = false;
    SplitAtLastDot(typed, tName, tExt, tDot);
    const size_t slash = entryName.rfind('\\');
    SplitAtLastDot(slash == std::string::npos ? entryName : entryName.substr(slash + 1), eName, eExt, eDot);
    if (!BeginsWith(eName, tName))
        return false;
    return !tDot || BeginsWith(eExt, tExt);
}

bool QuickSearchFind(PanelSide side, int start, const std::string& text, bool forward)
{
    tfilecollection* list = PanelFileList(side);
    const int count = list != nullptr ? list->Count() : 0;
    if (count == 0)
        return false;
    if (start >= count)
        start = 0;
    if (start < 0)
        start = count - 1;
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? start : (forward ? 0 : count - 1);
        for (int i = from; forward ? i < count : i >= 0; i += forward ? 1 : -1) {
            if (QuickSearchMatches(list->At(i)->Name, text)) {
                MarkHit(side, i);
                return true;
            }
        }
    }
    return false;
}

void QuickSearchAddChar(char character)
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    const int cur = PanelListCaretIndex(side);
    if (list == nullptr || cur < 0 || cur >= list->Count())
        return;
    const std::string old = Quick.text;
    const std::string candidate = old + character;
    if (QuickSearchFind(side, cur, candidate, true)) {
        Quick.text = candidate;
        return;
    }
    if (!old.empty() && std::toupper(static_cast<unsigned char>(character)) ==
                            std::toupper(static_cast<unsigned char>(old.back())))
        QuickSearchFind(side, cur + 1, old, true);
}

void ShowQuickSearch(PanelSide side, WORD key, bool keyIsCharacter)
{
    CloseQuickSearch();
    Quick.hit = -1;
    Quick.side = side;
    Quick.text.clear();
    Quick.open = true;
    QuickSearchWindow = static_cast<HWND>(0x7153);
    if (key == 0)
        return;
    char first = 0;
    if (keyIsCharacter)
        first = static_cast<char>(key);
    else if (key == 0xBE || key == 0x6E)
        first = '.';
    else if (key == 0x6A)
        first = '*';
    else
        first = AsciiLowerChar(static_cast<char>(key));
    QuickSearchAddChar(first);
}

void CloseQuickSearch()
{
    if (QuickSearchWindow == 0)
        return;
    tfilecollection* list = PanelFileList(Quick.side);
    if (list != nullptr && Quick.hit >= 0 && Quick.hit < list->Count()) {
        list->At(Quick.hit)->ExtFlags &= static_cast<BYTE>(~efQuickSearchHit);
        InvalidateRow(Quick.side, Quick.hit, false);
    }
    Quick = QuickState{};
    QuickSearchWindow = 0;
}

const std::string& QuickSearchText() { return Quick.text; }
int QuickSearchHitIndex() { return Quick.hit; }
