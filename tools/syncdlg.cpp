/*
 * Builds and runs the modal dialog that confirms a synchronize run and collects its options. The
 * form's constructor lays out the controls with fixed bounds, and ShowSynchronizeStartDialog fills
 * them from a SyncStartValues, shows the form and writes the user's choices back into the same
 * structure after OK. The control names cross over: the Left row stands for copying to the right
 * and the Right row for copying to the left. Transfer options appear only when a target is on a
 * connection drive.
 */
#include "tools/syncdlg.h"

#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/translate.h"
#include "panels/treedlg.h"
#include "platform/vcl/forms.h"

namespace {

constexpr int kTextBase = 4000;
constexpr WORD kTextDeleteDirs = 1517;
constexpr WORD kTextTransferMode = 1155;
constexpr WORD kTextModes = 1232;
constexpr WORD kTextLowerCase = 1240;

// The form is both owner and parent of the new control, so the raw pointer needs no delete. An
// empty caption is not set; those controls get their text when the dialog is filled.
template <class Control>
Control* Make(TSyncStartForm* form, const char* name, const std::string& caption, int x, int y, int w, int h)
{
    auto* c = new Control(form);
    c->Name = name;
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    if (!caption.empty())
        c->SetCaption(caption);
    return c;
}

// The chooser works on a copy of the text, so the edit changes only when it returns true. The
// focus goes to the edit in either case.
void Browse(TSyncStartForm* form, TEdit* edit)
{
    std::string text = edit->Text();
    if (ChooseDirectory(form->Handle(), text, 259, 0))
        edit->SetText(text);
    form->SetActiveControl(edit);
}

}  // namespace

TSyncStartForm::TSyncStartForm(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Synchronize");
    HelpContext = 500;
    SetBorderStyle(TFormBorderStyle::bsDialog);
    Position = TPosition::poScreenCenter;
    SetClientWidth(460);
    SetClientHeight(262);
    LeftCheck = Make<TCheckBox>(this, "LeftCheck", "", 8, 8, 444, 18);
    LeftEdit = Make<TEdit>(this, "LeftEdit", "", 24, 28, 392, 21);
    BrowseBtn1 = Make<TButton>(this, "BrowseBtn1", ">>", 420, 28, 32, 21);
    RightCheck = Make<TCheckBox>(this, "RightCheck", "", 8, 58, 444, 18);
    RightEdit = Make<TEdit>(this, "RightEdit", "", 24, 78, 392, 21);
    BrowseBtn2 = Make<TButton>(this, "BrowseBtn2", ">>", 420, 78, 32, 21);
    DeleteCheck = Make<TCheckBox>(this, "DeleteCheck", "", 8, 108, 444, 18);
    DeleteDirsCheck = Make<TCheckBox>(this, "DeleteDirsCheck", LangStr(kTextDeleteDirs), 8, 130, 444, 18);
    ConfirmCheck = Make<TCheckBox>(this, "ConfirmCheck", "Confirm overwrite / delete", 8, 152, 444, 18);
    TransferModeCaption = Make<TLabel>(this, "TransferModeCaption", LangStr(kTextTransferMode), 8, 180, 110, 18);
    FtpTransferModeBox = Make<TComboBox>(this, "FtpTransferModeBox", "", 120, 178, 220, 21);
    FtpTransferModeBox->SetStyle(TComboBoxStyle::csDropDownList);
    LowerCase = Make<TCheckBox>(this, "LowerCase", LangStr(kTextLowerCase), 8, 204, 444, 18);
    Button1 = Make<TButton>(this, "Button1", "OK", 292, 230, 75, 25);
    Button2 = Make<TButton>(this, "Button2", "Cancel", 377, 230, 75, 25);
    Button1->SetDefault(true);
    Button1->ModalResult = mrOk;
    Button2->SetCancel(true);
    Button2->ModalResult = mrCancel;
    SetDefaultButton(Button1);
    BrowseBtn1->OnClick = [this](TObject* s) { BrowseBtn1Click(s); };
    BrowseBtn2->OnClick = [this](TObject* s) { BrowseBtn2Click(s); };
    auto* translate = new TTranslate(this);
    translate->Tag = kTextBase;
}

void TSyncStartForm::BrowseBtn1Click(TObject*) { Browse(this, LeftEdit); }
void TSyncStartForm::BrowseBtn2Click(TObject*) { Browse(this, RightEdit); }

// Returns true only after OK. On cancel the values stay as passed in, except permissions, which is
// already zeroed.
bool ShowSynchronizeStartDialog(HWND owner, const std::string& toRightText, const std::string& toLeftText,
                                const std::string& deleteText, const std::string& caption,
                                const std::string& confirmCaption, SyncStartValues& values)
{
    values.permissions = 0;
    TSyncStartForm form(nullptr);
    form.FinishCreate();
    form.SetCaption(caption);
    form.ConfirmCheck->SetCaption(confirmCaption);
    form.DeleteCheck->SetCaption(deleteText);
    form.DeleteCheck->SetChecked(values.deleteRight);
    // Without deletions to do the box is disabled, so the user can withdraw deletions here but not
    // add them.
    form.DeleteCheck->SetEnabled(values.deleteRight);
    // Bit 1 of emptyDirs enables the box and bit 2 is the choice: 3 shows it checked, 1 unchecked,
    // and 2 unchecked and disabled.
    form.DeleteDirsCheck->SetChecked((values.emptyDirs & 1) != 0 && (values.emptyDirs & 2) != 0);
    form.DeleteDirsCheck->SetEnabled((values.emptyDirs & 1) != 0);
    struct Row {
        TCheckBox* check;
        TEdit* edit;
        TButton* browse;
        const std::string& text;
        bool on;
        const std::string& target;
    };
    const Row rows[] = {{form.LeftCheck, form.LeftEdit, form.BrowseBtn1, toRightText, values.toRight, values.rightTarget},
                        {form.RightCheck, form.RightEdit, form.BrowseBtn2, toLeftText, values.toLeft, values.leftTarget}};
    for (const Row& r : rows) {
        r.check->SetCaption(r.text);
        r.check->SetChecked(r.on);
        for (TWinControl* c : {static_cast<TWinControl*>(r.check), static_cast<TWinControl*>(r.edit),
                               static_cast<TWinControl*>(r.browse)})
            c->SetEnabled(r.on);
        if (r.on)
            r.edit->SetText(r.target);
    }
    form.ConfirmCheck->SetChecked(values.confirm);
    // Decided once from the incoming targets and used again after OK, so editing a path in the
    // dialog does not change which options are read back.
    const bool remote = IsConnectionDrive(values.rightTarget.c_str()) || IsConnectionDrive(values.leftTarget.c_str());
    if (remote) {
        std::string modes = LangStr(kTextModes);
        // The bound is <= so that the last piece, which has no newline after it, is also added.
        // For "A\nB" the pieces start at 0 and 2, then at becomes 4, past the size of 3, and the
        // loop ends.
        for (std::size_t at = 0; at <= modes.size();) {
            const std::size_t end = std::min(modes.find('\n', at), modes.size());
            form.FtpTransferModeBox->AddItem(modes.substr(at, end - at));
            at = end + 1;
        }
        // These positions must match the order of the text's lines and the mapping back after OK.
        // Any other mode selects item 0 and returns as 'X'.
        form.FtpTransferModeBox->SetItemIndex(values.transferMode == 'I' ? 1 : values.transferMode == 'A' ? 2 : 0);
        form.LowerCase->SetChecked(values.lowerCase);
    } else {
        // The buttons move up into the hidden row and the form shrinks: with the constructor's
        // numbers, 178 + 25 + 5 gives a height of 208 instead of 262.
        for (TControl* c : {static_cast<TControl*>(form.TransferModeCaption), static_cast<TControl*>(form.FtpTransferModeBox),
                            static_cast<TControl*>(form.LowerCase)})
            c->SetVisible(false);
        for (TButton* b : {form.Button1, form.Button2})
            b->SetTop(form.FtpTransferModeBox->Top());
        form.SetClientHeight(form.Button1->Top() + form.Button1->Height() + 5);
    }
    form.SetActiveControl(form.Button1);
    if (ShowModalFor(owner, &form) != mrOk)
        return false;
    values.rightTarget = form.LeftEdit->Text();
    values.leftTarget = form.RightEdit->Text();
    values.confirm = form.ConfirmCheck->Checked();
    values.toRight = form.LeftCheck->Checked();
    values.toLeft = form.RightCheck->Checked();
    values.deleteRight = form.DeleteCheck->Checked();
    // Only bit 2 follows the box, so 3 unchecked becomes 1 and 1 checked becomes 3. A disabled box
    // leaves emptyDirs alone.
    if (form.DeleteDirsCheck->Enabled())
        values.emptyDirs = form.DeleteDirsCheck->Checked() ? (values.emptyDirs | 2) : (values.emptyDirs & ~2);
    // For local targets the hidden controls were never filled, so transferMode and lowerCase keep
    // the caller's values.
    if (remote) {
        const int index = form.FtpTransferModeBox->ItemIndex();
        values.transferMode = index == 1 ? 'I' : index == 2 ? 'A' : 'X';
        values.lowerCase = form.LowerCase->Checked();
    }
    return true;
}
