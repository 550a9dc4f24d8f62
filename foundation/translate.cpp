// Form translation by Tag.
#include "foundation/translate.h"

#include <vector>

#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/myspeed.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/codepage.h"

DialogFontSettings DialogFont;

// ---- file-local helpers ----

namespace {

// Mirrors a control's place inside its parent and flips its alignment.
void MirrorControl(TControl* c, int formClientWidth, TForm* form)
{
    // The new left edge is p - left - width: in a parent 300 wide, a control at 10 with width 80
    // moves to 210, and a second pass brings it back to 10. The form counts with its client width,
    // other parents with their full width.
    int p;
    if (c->Parent() == form) {
        p = formClientWidth;
    } else {
        // With no parent width known, p is chosen so that the control stays put: left 10 and width
        // 80 give p = 100, and 100 - 10 - 80 is 10 again.
        p = c->Parent() != nullptr ? c->Parent()->Width() : 0;
        if (p == 0)
            p = 2 * c->Left() + c->Width();
    }
    c->SetLeft(p - c->Left() - c->Width());
    if (auto* r = dynamic_cast<TRadioButton*>(c)) {
        r->SetAlignment(r->Alignment() == TAlignment::taRightJustify ? TAlignment::taLeftJustify
                                                                     : TAlignment::taRightJustify);
    } else if (auto* k = dynamic_cast<TCheckBox*>(c)) {
        k->SetAlignment(k->Alignment() == TAlignment::taRightJustify ? TAlignment::taLeftJustify
                                                                     : TAlignment::taRightJustify);
    } else if (auto* l = dynamic_cast<TLabel*>(c)) {
        // Centred labels match neither case and keep their alignment.
        if (l->Alignment() == TAlignment::taLeftJustify)
            l->SetAlignment(TAlignment::taRightJustify);
        else if (l->Alignment() == TAlignment::taRightJustify)
            l->SetAlignment(TAlignment::taLeftJustify);
    } else if (auto* b = dynamic_cast<TButton*>(c)) {
        if (b->Caption() == ">>")
            b->SetCaption("<<");
    }
}

void ApplyFontTo(TControl* c)
{
    // Works on a copy of the control's own font, so whatever ApplyDialogFont leaves alone, such as
    // the size when none is configured, survives.
    TFont f = c->Font();
    ApplyDialogFont(f);
    c->SetFont(f);
}

// The dialog font for the classes that take it; a tabbed notebook also for its tabs.
void FontToComponent(TComponent* comp)
{
    if (auto* t = dynamic_cast<TTabbedNotebook*>(comp)) {
        ApplyFontTo(t);
        ApplyDialogFont(t->TabFont);
        t->ApplyTabFont();
        return;
    }
    if (dynamic_cast<TButton*>(comp) || dynamic_cast<TEdit*>(comp) || dynamic_cast<TComboBox*>(comp) ||
        dynamic_cast<TMemo*>(comp) ||
        dynamic_cast<TLabel*>(comp) || dynamic_cast<TCustomPanel*>(comp) || dynamic_cast<TGroupBox*>(comp) ||
        dynamic_cast<TCustomListBox*>(comp) || dynamic_cast<TRadioButton*>(comp) ||
        dynamic_cast<TCheckBox*>(comp) || dynamic_cast<TMySpeedButton*>(comp) ||
        dynamic_cast<TNotebook*>(comp) || dynamic_cast<TRadioGroup*>(comp))
        ApplyFontTo(static_cast<TControl*>(comp));
}

void TextToComponent(TComponent* comp, const std::string& text)
{
    // Menu items are handled first because their caption is a plain field, not set through
    // TControl as below.
    if (auto* m = dynamic_cast<TMenuItem*>(comp)) {
        m->Caption = text;
        return;
    }
    if (dynamic_cast<TButton*>(comp) || dynamic_cast<TLabel*>(comp) || dynamic_cast<TCustomPanel*>(comp) ||
        dynamic_cast<TGroupBox*>(comp) || dynamic_cast<TRadioButton*>(comp) ||
        dynamic_cast<TCheckBox*>(comp) || dynamic_cast<TSpeedButton*>(comp)) {
        static_cast<TControl*>(comp)->SetCaption(text);
        return;
    }
    // The remaining classes take one text for several entries, split at line feeds and assigned by
    // position. Surplus pieces are ignored, and entries without a piece keep their text.
    const std::vector<std::string> pieces = TokenList(text, '\n');
    if (auto* t = dynamic_cast<TTabbedNotebook*>(comp)) {
        for (int j = 0; j < static_cast<int>(pieces.size()) && j < t->PageCount(); ++j)
            t->SetPageName(j, pieces[static_cast<size_t>(j)]);
    } else if (auto* cb = dynamic_cast<TComboBox*>(comp)) {
        for (int j = 0; j < static_cast<int>(pieces.size()) && j < cb->ItemCount(); ++j)
            cb->SetItem(j, pieces[static_cast<size_t>(j)]);
    } else if (auto* rg = dynamic_cast<TRadioGroup*>(comp)) {
        // The first piece is the group's caption, so the items lag by one: "Sort", "Name", "Date"
        // give the caption "Sort", item 0 "Name" and item 1 "Date".
        rg->SetCaption(pieces[0]);
        for (int j = 1; j < static_cast<int>(pieces.size()) && j - 1 < rg->ItemCount(); ++j)
            rg->SetItem(j - 1, pieces[static_cast<size_t>(j)]);
    }
}

}  // namespace

// ---- public functions ----

bool DialogFontIsSet()
{
    return !DialogFont.name.empty() || DialogFont.charSet != 0 || DialogFont.weight != 400;
}

void ApplyDialogFont(TFont& font)
{
    font.Pitch = TFontPitch::fpDefault;
    if (!DialogFont.name.empty())
        font.Name = kvwin::CutUtf8(DialogFont.name, 31);
    if (DialogFont.size != 0)
        font.SetSize(DialogFont.size);
    // Replaces the whole style, so italic or underline set in the form is lost. A weight of 500
    // gives bold, 400 gives plain.
    font.Style = DialogFont.weight > 400 ? fsBold : 0;
}

void TTranslate::Loaded()
{
    // A freshly loaded form has its designed left-to-right layout, so the flag must be false
    // before TranslateForm compares it with the language's direction.
    mirrored = false;
    TComponent::Loaded();
    if (Designing())
        return;
    if (auto* form = dynamic_cast<TForm*>(Owner()))
        TranslateForm(form, this);
}

void TranslateForm(TForm* form, TTranslate* translator)
{
    const int base = static_cast<int>(translator->Tag);
    if (form->Tag != 0) {
        const std::string title = LookupLanguageString(base + static_cast<int>(form->Tag));
        if (!title.empty())
            form->SetCaption(title);
    }
    const bool fontSet = DialogFontIsSet();
    if (fontSet) {
        TFont f = form->Font();
        ApplyDialogFont(f);
        form->SetFont(f);
    }
    const int width = form->ClientWidth();
    const bool rightToLeft = LanguageFile().rightToLeft;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* comp = form->Components(i);
        // Positions flip only when the wanted direction differs from the present one, so
        // translating again in the same direction does not undo the mirroring.
        if (rightToLeft != translator->mirrored)
            if (auto* c = dynamic_cast<TControl*>(comp))
                MirrorControl(c, width, form);
        if (fontSet)
            FontToComponent(comp);
        if (comp->Tag != 0) {
            // Tags from 4000 up are text numbers of their own, independent of the form; smaller
            // ones count from the form's base. With base 1200, tag 15 looks up 1215, while tag
            // 4010 looks up 4010.
            const int number = comp->Tag >= 4000 ? static_cast<int>(comp->Tag) : base + static_cast<int>(comp->Tag);
            const std::string text = LookupLanguageString(number);
            // A number without a text leaves the control as it was.
            if (!text.empty())
                TextToComponent(comp, text);
        }
    }
    // Updated only after the loop, since each control is tested against the old value; set
    // earlier, the remaining controls would not be mirrored.
    translator->mirrored = rightToLeft;
}
