/*
 * Asks for a target path and a file filter in a modal form and hands the answers back through
 * reference parameters. InpComboDialog builds the form on the stack, hides what the caller did not
 * ask for, fills the fields and the filter list, and reads them after the form closes. The form's
 * handlers change only its own fields and ModalResult, so the caller's target, filter and flags
 * stay untouched on cancel. The result is mrOk, 6 for the queue button, or mrCancel.
 */
#include "panels/inpcombo.h"

#include <QApplication>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/menuwalk.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "panels/overwrite.h"
#include "panels/treedlg.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

// ---- file-local helpers ----

namespace {

constexpr const char* kHistorySection = "Selection";
constexpr const char* kSearchSection = "searches";

// The form is passed as owner as well as parent, so it also frees the button.
TButton* MakeButton(TInpComboDlg* form, const char* name, int left, int top, int tag, const char* caption)
{
    auto* button = new TButton(form);
    button->Name = name;
    button->SetParent(form);
    button->SetBounds(left, top, 90, 24);
    button->Tag = tag;
    button->SetCaption(caption);
    return button;
}

}  // namespace

// ---- TInpComboDlg ----

TInpComboDlg::TInpComboDlg(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(415);
    SetClientHeight(149);
    HelpContext = 440;
    Position = TPosition::poScreenCenter;
    // Lets the form see keys before the focused control, which FormKeyDown needs to catch F2
    // anywhere in the dialog.
    KeyPreview = true;
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    // One handler serves the input line and most buttons, so F10 opens the tree from any of them;
    // the filter box does not have it.
    const auto keys = [this](TObject* s, WORD& k, TShiftState sh) { InputLineKeyDown(s, k, sh); };
    TextField = new TLabel(this);
    TextField->Name = "TextField";
    TextField->SetParent(this);
    TextField->SetBounds(8, 8, 400, 30);
    TextField->SetWordWrap(true);
    TextField->ShowAccelChar = false;
    InputLine = new TEdit(this);
    InputLine->Name = "InputLine";
    InputLine->SetParent(this);
    InputLine->SetBounds(8, 40, 399, 21);
    InputLine->OnKeyDown = keys;
    TypeField = new TLabel(this);
    TypeField->Name = "TypeField";
    TypeField->SetParent(this);
    TypeField->SetBounds(8, 68, 200, 14);
    ComboEdit = new TComboBox(this);
    ComboEdit->Name = "ComboEdit";
    ComboEdit->SetParent(this);
    ComboEdit->SetBounds(8, 84, 399, 21);
    ComboEdit->DropDownCount = 10;
    PermissionsBox = new TCheckBox(this);
    PermissionsBox->Name = "PermissionsBox";
    PermissionsBox->SetParent(this);
    PermissionsBox->SetBounds(8, 110, 399, 17);
    PermissionsBox->Tag = 3;
    OK = MakeOkButton(this, "OK", "OK", {8, 116, 90, 24});
    OK->OnKeyDown = keys;
    id_calltree = MakeButton(this, "id_calltree", 102, 116, 2, "&Tree");
    id_calltree->OnClick = [this](TObject* s) { id_calltreeClick(s); };
    id_calltree->OnKeyDown = keys;
    Cancel = MakeCancelButton(this, "Cancel", {196, 116, 90, 24});
    Cancel->OnKeyDown = keys;
    CopyOptionsBtn = MakeButton(this, "CopyOptionsBtn", 317, 116, 5930, "Options");
    CopyOptionsBtn->OnClick = [this](TObject* s) { CopyOptionsBtnClick(s); };
    // Hidden by default; InpComboDialog shows it on request.
    CopyOptionsBtn->Hide();
    id_Background = MakeButton(this, "id_Background", 290, 116, 4005, "&Queue");
    id_Background->OnClick = [this](TObject* s) { id_BackgroundClick(s); };
    id_Background->OnKeyDown = keys;
    id_Background->Hide();
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5000;
    ResolutionFix1 = new TResolutionFix(this);
    SetActiveControl(InputLine);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TInpComboDlg::InputLineKeyDown(TObject*, WORD& key, TShiftState)
{
    // A hidden tree button also disables its key. Setting the key to 0 marks it as handled, so F10
    // does not go on to activate the menu.
    if (key == VK_F10 && id_calltree->Visible()) {
        key = 0;
        id_calltreeClick(id_calltree);
    }
}

// The chosen folder replaces the line; the tree starts at the line's text.
void TInpComboDlg::id_calltreeClick(TObject*)
{
    // The text goes in as the starting folder and comes back as the choice; if the dialog is
    // cancelled the line keeps what the user typed.
    std::string text = InputLine->Text();
    if (!ChooseDirectory(Handle(), text, MAX_PATH - 1, InputLine->Handle()))
        return;
    InputLine->SetText(text);
    InputLine->SetFocus();
}

void TInpComboDlg::CopyOptionsBtnClick(TObject*)
{
    // The menu opens at the button's lower left corner, converted from client to screen
    // coordinates.
    const TPoint corner = ClientToScreen(TPoint{CopyOptionsBtn->Left(), CopyOptionsBtn->Top() + CopyOptionsBtn->Height()});
    Flags = ShowCopyModeMenu(Flags, Handle(), corner.x, corner.y, false);
}

void TInpComboDlg::FormKeyDown(TObject* sender, WORD& key, TShiftState)
{
    if (key == VK_F2 && id_Background->Visible()) {
        key = 0;
        id_BackgroundClick(sender);
    }
}

void TInpComboDlg::id_BackgroundClick(TObject*)
{
    // Queuing is refused, and the form stays open, while a filter is entered or the permission box
    // is checked.
    if (!ComboEdit->Text().empty() || PermissionsBox->Checked()) {
        MessageBox(Handle(), "Function not supported!", kApplicationTitle, MB_ICONEXCLAMATION);
        return;
    }
    ModalResult = 6;
}

void TInpComboDlg::FormCloseQuery(TObject*, bool& canClose)
{
    // The length is checked for OK only, so an overlong text cannot keep the user from cancelling.
    if (ModalResult == mrOk)
        canClose = inputdlg::TextFitsOrFlag(InputLine, MaxLen);
}

// ---- InpComboDialog ----

WORD InpComboDialog(HWND owner, const char* caption, const char* typeLabel, const std::string& prompt,
                    std::string& target, std::string& filter, int maxLen, DWORD& options, bool treeButton,
                    DWORD& flags, bool optionsButton, int /*kind*/)
{
    // The caller's bits are saved before options is cleared; this way a cancelled dialog leaves
    // options at 0.
    const DWORD callerOptions = options;
    options = 0;
    // Widgets cannot be created without a QApplication, so the question counts as cancelled.
    if (QApplication::instance() == nullptr)
        return mrCancel;
    TComponent* formOwner = owner != 0 && Application != nullptr && owner == Application->MainHandle()
                                ? static_cast<TComponent*>(Application->MainForm)
                                : nullptr;
    TInpComboDlg dlg(formOwner);
    if (optionsButton) {
        dlg.CopyOptionsBtn->Show();
        dlg.Flags = flags | owMenuNotUsed;
    }
    // The permission boxes have no meaning here: the form closes up over their row.
    dlg.PermissionsBox->Hide();
    // Cancel moves into the place of the missing tree button, which closes the gap beside OK.
    if (!treeButton) {
        dlg.id_calltree->Hide();
        dlg.Cancel->SetLeft(dlg.id_calltree->Left());
    }
    dlg.SetCaption(caption != nullptr ? caption : "");
    dlg.TextField->SetCaption(prompt);
    dlg.TypeField->SetCaption(typeLabel != nullptr ? typeLabel : "");
    dlg.InputLine->SetText(target);
    dlg.MaxLen = maxLen;
    const std::vector<std::string> history = ReadComboInputHistory(kHistorySection, SettingsFilePath);
    for (const std::string& entry : history)
        dlg.ComboEdit->AddItem(entry);
    // The leading ">" tells a saved search from a plain filter in the same list; further down it
    // keeps such an entry out of the stored history.
    for (const std::string& search : ReadSearchTemplates(kSearchSection, SettingsFilePath))
        dlg.ComboEdit->AddItem(">" + search);
    // Set after the list is filled, so the caller's filter is what the edit field shows.
    dlg.ComboEdit->SetText(filter);
    const int result = ShowModalFor(owner, &dlg);
    if (result != mrOk && result != 6)
        return mrCancel;
    target = dlg.InputLine->Text();
    filter = dlg.ComboEdit->Text();
    if (!filter.empty() && filter[0] != '>') {
        if (filter.size() >= 2 && filter.front() == '"' && filter.back() == '"')
            filter = "\"" + filter + "\"";
        StoreComboInputHistory(filter, history, kHistorySection, SettingsFilePath);
    }
    // The permission bit is returned only to a caller that passed bit 1 in; for others options
    // remains 0.
    if ((callerOptions & 1) != 0)
        options = dlg.PermissionsBox->Checked() ? 1 : 0;
    if (optionsButton)
        flags = dlg.Flags;
    return static_cast<WORD>(result);
}
