// Quick search: a small popup below the active file list; every typed character extends the
// search text and the active panel's cursor jumps to the first entry whose name begins with it.
// The entry found carries the hit mark (efQuickSearchHit).
#pragma once

#include <string>

#include "foundation/mainmsgs.h"
#include "foundation/panelstate.h"
#include "foundation/smallctl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/wintypes.h"

class TTranslate;

constexpr UINT WM_QUICKSEARCHCLOSE = WM_USER + 101;

// The popup (unit Quickdl).
class TQUICKSEARCH : public TForm {
public:
    explicit TQUICKSEARCH(TComponent* owner);
    TPanel* Panel1 = nullptr;
    TLabel* SearchLabel = nullptr;
    TTabEdit* quickline = nullptr;
    TTranslate* Translate1 = nullptr;

    void quicklineKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void quicklineKeyPress(TObject* sender, char32_t& key);
    void FormDeactivate(TObject* sender);
    void WndProc(TMessage& message) override;
};

// Whether an entry name matches the typed text (the part after the last "\" of the name; a typed
// "." splits off an extension that the entry's extension must begin with).
bool QuickSearchMatches(const std::string& entryName, const std::string& typed);
// Scans the side's list from start (forward or backward, then once more from the end that wraps);
// on a match moves the hit mark, the caret and the cursor there.
bool QuickSearchFind(PanelSide side, int start, const std::string& text, bool forward);
// Adds a character at the caret of the search text and searches; the text grows only on a match,
// and the same last letter again steps to the next match.
void QuickSearchAddChar(char character);

// The open popup's window (0 when none).
extern HWND QuickSearchWindow;
// Opens the popup for side under its list and feeds it the first key (0: none; a character when
// keyIsCharacter, else a virtual key).
HWND ShowQuickSearch(PanelSide side, WORD key, const TFont& font, bool keyIsCharacter);
void CloseQuickSearch();
