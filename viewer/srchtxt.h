// The viewer's find dialog: the text (with its history in [SearchText]) and the search options.
#pragma once

#include <string>

#include "foundation/comboboxitems.h"
#include "foundation/tovinform.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TSEARCHTEXT : public tTovinForm {
public:
    explicit TSEARCHTEXT(TComponent* owner);
    const char* WindowClassName() const override { return "TSEARCHTEXT"; }
    TComboBox* idSearchText;
    TCheckBox* WholeWords;
    TCheckBox* CaseSensitive;
    TCheckBox* Backwards;
    TCheckBox* HexString;
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;
};

// Shows the dialog centred over owner (nil: the main window) with the caller's caption; text is an
// in/out buffer of capacity bytes, the four options in/out; regex is always false (the dialog
// offers none). True on OK: the text joins the top of the history, which is written back; Cancel
// changes nothing.
bool ShowViewerFindDialog(TWinControl* owner, const char* caption, char* text, int capacity, bool& wholeWords,
                          bool& caseSensitive, bool& backwards, bool& hex, bool& regex, bool wantRegex);
