/*
 * Runs the quick search popup from its opening to its closing. One Quick record holds the form,
 * the side it was opened for and the marked row, while QuickSearchWindow tells other code whether
 * a popup is open. A typed character goes from the key handlers, or from a posted
 * WM_QUICKSEARCHCHAR, to QuickSearchAddChar, which tries the longer text with QuickSearchFind, and
 * a match moves mark, caret and cursor through MarkHit. The form's handlers close it by posting
 * WM_QUICKSEARCHCLOSE, so it is not taken down in the middle of its own key or focus event.
 */
#include "panels/quicksearch.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "foundation/general.h"
#include "foundation/panelaccess.h"
#include "foundation/translate.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"
#include "platform/win16/vkmap.h"

HWND QuickSearchWindow = 0;

namespace {

// hit is the list index of the row that carries the mark, -1 when no row does. side says in which
// list CloseQuickSearch has to clear it.
struct QuickState {
    PanelSide side = PanelSide(1);
    int hit = -1;
    TQUICKSEARCH* form = nullptr;
};
QuickState Quick;

// Deletes the form directly and leaves the file lists alone, unlike CloseQuickSearch, which also
// unmarks the hit row and may move the focus.
void ResetQuickSearch()
{
    delete Quick.form;
    Quick = QuickState{};
    QuickSearchWindow = 0;
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetQuickSearch);


// A key handed on to the active list, as the user pressed it there.
void PostKeyToList(WORD key)
{
    const HWND list = PanelState[ActivePanel].ListWindow;
    // Without a list window the key is dropped. With Alt held it goes out as a system key, so Alt
    // plus a function key keeps its Alt meaning in the list.
    if (list != 0)
        PostMessage(list, kvwin::KeyHeld(VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN, key,
                    static_cast<LPARAM>(MapVirtualKey(key, 0)));
}

void SplitAtLastDot(const std::string& s, std::string& name, std::string& ext, bool& hasDot)
{
    // "a.tar.gz" gives "a.tar" and "gz". "name." gives an empty extension with hasDot still true,
    // and ".rc" gives an empty name.
    const size_t dot = s.rfind('.');
    hasDot = dot != std::string::npos;
    name = hasDot ? s.substr(0, dot) : s;
    ext = hasDot ? s.substr(dot + 1) : std::string();
}

bool BeginsWith(const std::string& s, const std::string& prefix)
{
    // An empty prefix fits every string. The size test comes first so that a shorter name cannot
    // pass.
    return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

void InvalidateRow(PanelSide side, int index, bool erase)
{
    RECT r {};
    // A negative result means there is no rectangle for the row, so nothing is repainted.
    if (PanelListItemRect(side, index, r) >= 0)
        InvalidatePanelList(side, &r, erase);
}

// Moves the mark from the old row to row n, scrolls if needed and sets caret and cursor. n must be
// a valid index, as it is used unchecked; QuickSearchFind passes rows it has just read.
void MarkHit(PanelSide side, int n)
{
    tfilecollection* list = PanelFileList(side);
    // The list may have become shorter since the last hit, so the old index is checked against the
    // present count.
    if (Quick.hit >= 0 && Quick.hit != n && Quick.hit < list->Count()) {
        list->At(Quick.hit)->ExtFlags &= static_cast<BYTE>(~efQuickSearchHit);
        InvalidateRow(side, Quick.hit, true);
    }
    list->At(n)->ExtFlags |= efQuickSearchHit;
    TPanelState& st = PanelState[side];
    const int rows = st.VisibleRows - 4;
    // Scrolls down when the hit lies more than VisibleRows - 4 rows below the top row. With 20
    // visible rows, top row 0 and n = 30, 30 > 16 makes row 14 the top one, and the hit stands 16
    // rows below it. Brief mode gets no scrolling here.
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
    // Name and extension are compared apart: "re.t" fits "readme.txt" but not "readme.md", while
    // "re" without a dot fits both.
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
    // Callers pass caret + 1 or caret - 1 unchecked; a start past either end goes on at the other
    // end.
    if (start >= count)
        start = 0;
    if (start < 0)
        start = count - 1;
    // The second pass covers the whole list again from the far end. Forward from 8 in a list of 10
    // it tries 8, 9, then 0 to 9, so a sole match is found again even when the search started
    // behind it.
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
    // The search starts at the caret row, so a missing list or a caret outside it ends the attempt
    // with the text unchanged.
    if (list == nullptr || cur < 0 || cur >= list->Count())
        return;
    TEdit* line = Quick.form != nullptr ? Quick.form->quickline : nullptr;
    const std::string old = line != nullptr ? line->Text() : std::string();
    int pos = line != nullptr ? line->SelStart() : -1;
    // Without a usable caret position the character goes to the end of the text.
    if (pos < 0 || pos > static_cast<int>(old.size()))
        pos = static_cast<int>(old.size());
    std::string candidate = old;
    candidate.insert(static_cast<size_t>(pos), 1, character);
    // Starting at the current row keeps the cursor there as long as the longer text still fits.
    // The edit gets the new text after a match, so a character that fits no entry never appears in
    // it.
    if (QuickSearchFind(side, cur, candidate, true)) {
        if (Quick.form != nullptr) {
            Quick.form->quickline->SetText(candidate);
            Quick.form->quickline->SetSelStart(pos + 1);
            Quick.form->quickline->SetSelLength(0);
        }
        return;
    }
    // With "s" typed and no name that begins with "ss", a second "s" searches for "s" again from
    // the next row. The comparison is with the last character of the text, wherever the caret
    // stands.
    if (!old.empty() && std::toupper(static_cast<unsigned char>(character)) ==
                            std::toupper(static_cast<unsigned char>(old.back())))
        QuickSearchFind(side, cur + 1, old, true);
}

TQUICKSEARCH::TQUICKSEARCH(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(TFormBorderStyle::bsNone);
    KeyPreview = true;
    // These sizes are a starting layout; ShowQuickSearch fits the height to the font it is given.
    SetClientWidth(286);
    SetClientHeight(32);
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetBounds(0, 0, 286, 32);
    SearchLabel = new TLabel(Panel1);
    SearchLabel->Name = "SearchLabel";
    SearchLabel->SetParent(Panel1);
    SearchLabel->SetBounds(4, 7, 73, 18);
    SearchLabel->Tag = 1;
    SearchLabel->SetCaption("Search:");
    quickline = new TTabEdit(Panel1);
    quickline->Name = "quickline";
    quickline->SetParent(Panel1);
    quickline->SetBounds(80, 4, 201, 24);
    quickline->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { quicklineKeyDown(s, k, sh); };
    quickline->OnKeyPress = [this](TObject* s, char32_t& k) { quicklineKeyPress(s, k); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5760;
    SetActiveControl(quickline);
    FinishCreate();
}

// Sorts keys into those that close the popup, those that close it and go on to the list, and those
// that step between matches. Setting key to 0 marks it as handled, so the edit does not act on it
// too.
void TQUICKSEARCH::quicklineKeyDown(TObject*, WORD& key, TShiftState)
{
    const HWND self = Handle();
    const int cur = PanelListCaretIndex(ActivePanel);
    const bool valid = IsValidItemIndex(cur, ActivePanel);
    switch (key) {
    case VK_ESCAPE: case VK_INSERT:
        PostMessage(self, WM_QUICKSEARCHCLOSE, 0, 0);
        key = 0;
        return;
    case VK_TAB: case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT:
        // The close message is queued before the key, so the popup is dealt with first and the
        // list gets the key afterwards.
        PostMessage(self, WM_QUICKSEARCHCLOSE, 0, 0);
        PostKeyToList(key);
        key = 0;
        return;
    case VK_RETURN:
        // Ctrl+Enter steps to the next match and keeps the popup open; plain Enter closes it and
        // goes to the list.
        if (kvwin::KeyHeld(VK_CONTROL)) {
            if (valid)
                QuickSearchFind(ActivePanel, cur + 1, quickline->Text(), true);
            key = 0;
            return;
        }
        PostMessage(self, WM_QUICKSEARCHCLOSE, 0, 0);
        PostKeyToList(key);
        key = 0;
        return;
    case VK_UP: case VK_DOWN:
        // Up on row 0 passes -1, which QuickSearchFind turns into the last row.
        if (valid)
            QuickSearchFind(ActivePanel, key == VK_UP ? cur - 1 : cur + 1, quickline->Text(), key == VK_DOWN);
        key = 0;
        return;
    default:
        break;
    }
    // The virtual key codes of F1 (0x70) to F20 (0x83): the list handles them once the popup is
    // closed.
    if (key >= 0x70 && key <= 0x83) {
        PostMessage(self, WM_QUICKSEARCHCLOSE, 0, 0);
        PostKeyToList(key);
        key = 0;
        return;
    }
    // Alt with a character key types into the search too. Mode 2 of MapVirtualKey gives the key's
    // unshifted character, a capital for letters, hence the lowering; 0 means the key has no
    // character.
    if (kvwin::KeyHeld(VK_MENU)) {
        const char c = static_cast<char>(MapVirtualKey(key, 2));
        if (c != 0) {
            QuickSearchAddChar(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            key = 0;
        }
    }
}

void TQUICKSEARCH::quicklineKeyPress(TObject*, char32_t& key)
{
    // Backspace is left to the edit, which shortens the text without a new search.
    if (key == 8)
        return;
    if (key >= 32 && key < 256)
        QuickSearchAddChar(static_cast<char>(key));
    // QuickSearchAddChar writes the text itself, so the edit must not insert the character a
    // second time.
    key = 0;
}

void TQUICKSEARCH::FormDeactivate(TObject*) { PostMessage(Handle(), WM_QUICKSEARCHCLOSE, 0, 0); }

void TQUICKSEARCH::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_QUICKSEARCHCLOSE:
        CloseQuickSearch();
        return;
    case WM_QUICKSEARCHCHAR:
        // Lets a character be fed in by message; the low byte of WParam is used.
        QuickSearchAddChar(static_cast<char>(m.WParam & 0xFF));
        return;
    case WM_SYSKEYDOWN:
        // Alt+key typed into the popup never reaches a menu.
        return;
    default:
        TForm::WndProc(m);
    }
}

HWND ShowQuickSearch(PanelSide side, WORD key, const TFont& font, bool keyIsCharacter)
{
    // Closing an open popup first clears its mark and releases its form before Quick is filled
    // anew.
    CloseQuickSearch();
    Quick.hit = -1;
    Quick.side = side;
    auto* form = new TQUICKSEARCH(nullptr);
    Quick.form = form;
    form->quickline->SetFont(font);
    form->SetClientHeight(form->quickline->Height() + 8);
    form->Panel1->SetBounds(0, 0, form->ClientWidth(), form->ClientHeight());
    form->SearchLabel->SetTop((form->Panel1->Height() - form->SearchLabel->Height()) / 2);
    RECT list {};
    PanelListWindowRect(ActivePanel, list);
    RECT desk {};
    GetClientRect(GetDesktopWindow(), &desk);
    int bottom = list.bottom;
    // Near the screen's lower edge the popup moves up over the list: with the desktop ending at
    // 1080, the list at 1070 and a form 32 high, 1102 > 1080 sets bottom to 1048.
    if (desk.bottom > 0 && bottom + form->Height() > desk.bottom)
        bottom = desk.bottom - form->Height();
    form->SetBounds(list.left, bottom + 1, form->Width(), form->Height());
    // Set before the first character is searched, since CloseQuickSearch does nothing while this
    // is 0.
    QuickSearchWindow = form->Handle();
    char first = 0;
    if (keyIsCharacter)
        first = static_cast<char>(key);
    else if (key != 0 && MapVirtualKey(key, 2) == '.')
        first = '.';
    else if (key == 0x6A)
        first = '*';
    else
        first = AsciiLowerChar(static_cast<char>(key));
    if (first != 0)
        QuickSearchAddChar(first);
    // The form is shown after the first search, and not if the popup was closed or replaced
    // meanwhile.
    if (Quick.form == form)
        form->Show();
    return QuickSearchWindow;
}

void CloseQuickSearch()
{
    // More than one close message can be queued, for instance by Esc and then by the loss of
    // focus; the later ones end here.
    if (QuickSearchWindow == 0)
        return;
    tfilecollection* list = PanelFileList(Quick.side);
    if (list != nullptr && Quick.hit >= 0 && Quick.hit < list->Count()) {
        list->At(Quick.hit)->ExtFlags &= static_cast<BYTE>(~efQuickSearchHit);
        InvalidateRow(Quick.side, Quick.hit, false);
    }
    // The shared state is emptied before the form is hidden, so a close request that arrives
    // during the hiding finds nothing left to do.
    QuickSearchWindow = 0;
    TQUICKSEARCH* form = Quick.form;
    Quick = QuickState{};
    if (form != nullptr) {
        // Asked before Hide, because a hidden form no longer has the focus.
        const bool hadFocus = form->quickline->Focused();
        form->Hide();
        // Release puts off the destruction until the form's running handlers are done; this call
        // can come from the form's own WndProc, where a delete would pull the object away.
        form->Release();
        // The keys go back to the list that was searched.
        if (hadFocus)
            FocusPanelList(ActivePanel);
    }
}

