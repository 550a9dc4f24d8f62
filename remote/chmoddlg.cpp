/*
 * Builds the permission box and keeps two views of a nine-bit mode in step: the check boxes and a
 * field of three octal digits. A click on a box rewrites the digits, and three valid digits set
 * the boxes; both handlers go through Bits, where the index is the bit number. ShowChmodDialog
 * fills the boxes before the form is shown and reads the result from the boxes, not from the text,
 * so a half-typed number has no effect on the masks.
 */
#include "remote/chmoddlg.h"

#include <QApplication>

#include <string>

#include "foundation/formbuttons.h"
#include "platform/vcl/forms.h"

// ---- helpers ----

namespace {

constexpr int kBitCount = 9;
constexpr int kHelpContext = 560;
constexpr int kTextBase = 5040;

TGroupBox* MakeGroup(tTovinForm* form, const char* caption, int left)
{
    auto* group = new TGroupBox(form);
    group->SetParent(form);
    group->SetBounds(left, 8, 96, 92);
    group->SetCaption(caption);
    return group;
}

// All nine boxes share one click handler, which works because O_RClick reads every box and ignores
// its sender.
TMyCheckBox* MakeBitBox(TChmodForm* form, TGroupBox* group, const char* name, int top, const char* caption)
{
    auto* box = new TMyCheckBox(form);
    box->Name = name;
    box->SetParent(group);
    box->SetBounds(8, top, 80, 17);
    box->SetCaption(caption);
    box->OnClick = [form](TObject* s) { form->O_RClick(s); };
    return box;
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

// ---- TChmodForm ----

TChmodForm::TChmodForm(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Change attributes");
    SetClientWidth(328);
    SetClientHeight(176);
    HelpContext = kHelpContext;
    Position = TPosition::poScreenCenter;
    OwnerGroup = MakeGroup(this, "&Owner", 8);
    GroupGroup = MakeGroup(this, "&Group", 116);
    WorldGroup = MakeGroup(this, "&World (Other)", 224);
    O_R = MakeBitBox(this, OwnerGroup, "O_R", 20, "Read");
    O_W = MakeBitBox(this, OwnerGroup, "O_W", 42, "Write");
    O_X = MakeBitBox(this, OwnerGroup, "O_X", 64, "Execute");
    G_R = MakeBitBox(this, GroupGroup, "G_R", 20, "Read");
    G_W = MakeBitBox(this, GroupGroup, "G_W", 42, "Write");
    G_X = MakeBitBox(this, GroupGroup, "G_X", 64, "Execute");
    WW_R = MakeBitBox(this, WorldGroup, "WW_R", 20, "Read");
    WW_W = MakeBitBox(this, WorldGroup, "WW_W", 42, "Write");
    WW_X = MakeBitBox(this, WorldGroup, "WW_X", 64, "Execute");
    // The order gives each box its bit: WW_X at index 0 is worth 1, O_R at index 8 is worth 256
    // (octal 400). Swapping two entries would silently set the wrong permission.
    Bits = {WW_X, WW_W, WW_R, G_X, G_W, G_R, O_X, O_W, O_R};
    Hint = new TLabel(this);
    Hint->SetParent(this);
    Hint->SetBounds(8, 108, 240, 14);
    Hint->SetCaption("(gray = unchanged, checked = set attribute)");
    ChmodEdit = new TEdit(this);
    ChmodEdit->Name = "ChmodEdit";
    ChmodEdit->SetParent(this);
    ChmodEdit->SetBounds(256, 104, 64, 21);
    ChmodEdit->SetMaxLength(3);
    ChmodEdit->OnChange = [this](TObject* s) { ChmodEditChange(s); };
    Ok = MakeOkButton(this, "Ok", "OK", {8, 140, 96, 26});
    Cancel = MakeCancelButton(this, "Cancel", {116, 140, 96, 26});
    id_GlobalHelp = new TButton(this);
    id_GlobalHelp->Name = "id_GlobalHelp";
    id_GlobalHelp->SetParent(this);
    id_GlobalHelp->SetBounds(224, 140, 96, 26);
    id_GlobalHelp->SetCaption("&Help");
    id_GlobalHelp->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = kTextBase;
    ResolutionFix1 = new TResolutionFix(this);
    // The digits are what most users type; the boxes are a Tab away.
    SetActiveControl(ChmodEdit);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

// Any box clicked: the octal text follows the boxes, "---" while one is gray.
void TChmodForm::O_RClick(TObject*)
{
    std::string text = "---";
    bool gray = false;
    int mode = 0;
    for (int i = 0; i < kBitCount; ++i) {
        gray = gray || Bits[i]->State() == TCheckBoxState::cbGrayed;
        if (Bits[i]->Checked())
            mode |= 1 << i;
    }
    // Each three bits make one digit: mode 493 gives 7, then 61 & 7 = 5, then 5, so "755".
    if (!gray)
        text = {static_cast<char>('0' + ((mode >> 6) & 7)), static_cast<char>('0' + ((mode >> 3) & 7)),
                static_cast<char>('0' + (mode & 7))};
    // Text that already agrees is not set again, which leaves matching digits in the field
    // untouched.
    if (ChmodEdit->Text() != text)
        ChmodEdit->SetText(text);
}

// Three octal digits set every box; any other text changes nothing.
void TChmodForm::ChmodEditChange(TObject*)
{
    const std::string text = ChmodEdit->Text();
    if (text.size() != 3 || !IsOctalDigit(text[0]) || !IsOctalDigit(text[1]) || !IsOctalDigit(text[2]))
        return;
    // "640" gives 6 * 64 + 4 * 8 + 0 = 416, that is bits 8, 7 and 5: owner's read and write,
    // group's read.
    const int mode = (text[0] - '0') * 64 + (text[1] - '0') * 8 + (text[2] - '0');
    for (int i = 0; i < kBitCount; ++i)
        Bits[i]->SetChecked((mode & (1 << i)) != 0);
}

// ---- ShowChmodDialog ----

int ShowChmodDialog(HWND owner, int& setMask, int& keepMask)
{
    if (QApplication::instance() == nullptr)
        return 2;
    TChmodForm dlg(Application != nullptr ? Application->MainForm : nullptr);
    for (int i = 0; i < kBitCount; ++i) {
        // -1 has to be caught before the bit test, which would otherwise find every bit set and
        // check all boxes.
        if (setMask == -1) {
            dlg.Bits[i]->AllowGrayed = true;
            dlg.Bits[i]->SetState(TCheckBoxState::cbGrayed);
        } else {
            dlg.Bits[i]->SetChecked((setMask & (1 << i)) != 0);
        }
    }
    // Brings the text in line with the boxes before the form appears.
    dlg.O_RClick(nullptr);
    if (ShowModalFor(owner, &dlg) != mrOk)
        return 2;
    // Reached only on OK, so a cancelled dialog leaves both masks as the caller passed them. A bit
    // that ends up in neither mask belongs to an unchecked box.
    setMask = 0;
    keepMask = 0;
    for (int i = 0; i < kBitCount; ++i) {
        if (dlg.Bits[i]->Checked())
            setMask |= 1 << i;
        else if (dlg.Bits[i]->State() == TCheckBoxState::cbGrayed)
            keepMask |= 1 << i;
    }
    return 1;
}
