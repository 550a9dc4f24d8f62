// Form translation: the component on every dialog form that puts the language file's texts into
// the form's caption and controls by their Tag, mirrors the form for right-to-left languages and
// applies the dialog font the user chose.
#pragma once

#include <string>

#include "platform/vcl/forms.h"

// The dialog font the user configured: read by the main form's ApplyFonts at start and after the
// options dialog.
struct DialogFontSettings {
    std::string name;      // empty = unchanged (at most 31 characters)
    BYTE charSet = 0;
    int size = 0;          // points, 0 = unchanged
    int weight = 400;
};
extern DialogFontSettings DialogFont;

// Whether a dialog font is set: a name, a character set or a weight other than 400 (a size alone
// does not count).
bool DialogFontIsSet();
void ApplyDialogFont(TFont& font);

class TTranslate : public TComponent {
public:
    // Tag (inherited) is the form's base text number.
    explicit TTranslate(TComponent* owner) : TComponent(owner) {}
    void Loaded() override;
    // Whether the owner form is laid out right to left at present.
    bool mirrored = false;
};

// Puts the texts into the form; also run by the options dialog after a change of language.
void TranslateForm(TForm* form, TTranslate* translator);
