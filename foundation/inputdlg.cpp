// The input line and the combo input.
#include "foundation/inputdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/registrations.h"
#include "foundation/execreport.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

// ---- shared by the input dialogs ----

namespace {

// A static inside the function is built at the first call, so a hook can be set at any time, even
// while other static objects are being built. The reference lets SetInputLineHook replace it in
// place.
inputdlg::InputLineHook& TheInputLineHook()
{
    static inputdlg::InputLineHook hook;
    return hook;
}

// The room check of a line edit: over-long text is refused, never cut.
bool LineFitsOrFlag(QLineEdit* line, int maxLen)
{
    // A maxLen of 0 or less means no limit, and a missing line has nothing to check.
    if (maxLen <= 0 || line == nullptr)
        return true;
    const QString text = line->text();
    if (text.size() <= maxLen)
        return true;
    MessageBeep(0);
    line->setFocus(Qt::OtherFocusReason);
    // Selects just the part that is too long, so that one keystroke removes it: with 300
    // characters and maxLen 259 the selection starts at 259 and covers 41.
    line->setSelection(maxLen, static_cast<int>(text.size()) - maxLen);
    return false;
}

// The last "\" splits a path into the folder in front and the name behind it.
void SplitAtLastBackslash(const std::string& text, std::string& folder, std::string& name)
{
    // "C:\Docs\a.txt" gives "C:\Docs" and "a.txt"; the "\" itself belongs to neither, and
    // JoinFolderAndName puts it back.
    const size_t slash = text.rfind('\\');
    if (slash == std::string::npos) {
        folder.clear();
        name = text;
    } else {
        folder = text.substr(0, slash);
        name = text.substr(slash + 1);
    }
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name)
{
    // No "\" is added after a root such as "C:\", nor when one side is empty, so a bare folder or
    // a bare name comes back unchanged.
    if (name.empty() || folder.empty() || folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail)
{
    // Keeps the start position below from falling before the beginning of text.
    if (text.size() < tail.size())
        return false;
    // The casts matter: tolower is undefined for a negative char, which bytes above 127 can be.
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

namespace inputdlg {


// Passing an empty hook brings the real dialog back, since InputLineDialog tests the hook before
// calling it.
void SetInputLineHook(InputLineHook hook) { TheInputLineHook() = std::move(hook); }

bool ChooseDirectory(HWND owner, std::string& text, int room, HWND edit)
{
    const auto& choose = PanelServices().chooseDirectory;
    // Without an installed service the answer is false, as if the user had cancelled, and text
    // stays as it was.
    return choose ? choose(owner, text, room, edit) : false;
}

int CharCount(const std::string& text)
{
    // Counts as LineFitsOrFlag does, in QString units and not in bytes: a UTF-8 "ä" takes two
    // bytes but counts as one.
    return static_cast<int>(QString::fromStdString(text).size());
}

bool TextFitsOrFlag(TEdit* edit, int maxLen)
{
    return LineFitsOrFlag(edit != nullptr ? edit->LineEdit() : nullptr, maxLen);
}

}  // namespace inputdlg

// ---- TSTDTREEDLG ----

TSTDTREEDLG::TSTDTREEDLG(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(357);
    SetClientHeight(100);
    HelpContext = 440;
    Position = TPosition::poScreenCenter;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    // One handler serves the line and the OK, Tree and Cancel buttons, so F10 opens the tree from
    // each of them.
    const auto keys = [this](TObject* s, WORD& k, TShiftState sh) { InputLineKeyDown(s, k, sh); };
    TextField = new TLabel(this);
    TextField->Name = "TextField";
    TextField->SetParent(this);
    TextField->SetBounds(5, 8, 348, 33);
    TextField->SetWordWrap(true);
    TextField->ShowAccelChar = false;
    InputLine = new TEdit(this);
    InputLine->Name = "InputLine";
    InputLine->SetParent(this);
    InputLine->SetBounds(16, 40, 321, 21);
    InputLine->OnKeyDown = keys;
    OK = MakeOkButton(this, "OK", "OK", {68, 69, 90, 24});
    OK->OnKeyDown = keys;
    id_calltree = new TButton(this);
    id_calltree->Name = "id_calltree";
    id_calltree->SetParent(this);
    id_calltree->SetBounds(162, 69, 90, 24);
    id_calltree->Tag = 2;
    id_calltree->SetCaption("&Tree");
    id_calltree->OnClick = [this](TObject* s) { id_calltreeClick(s); };
    id_calltree->OnKeyDown = keys;
    Cancel = MakeCancelButton(this, "Cancel", {256, 69, 90, 24});
    Cancel->OnKeyDown = keys;
    BrowseButton = new TButton(this);
    BrowseButton->Name = "BrowseButton";
    BrowseButton->SetParent(this);
    BrowseButton->SetBounds(336, 40, 20, 22);
    BrowseButton->SetCaption(">>");
    BrowseButton->OnClick = [this](TObject* s) { BrowseButtonClick(s); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5000;
    ResolutionFix1 = new TResolutionFix(this);
    SetActiveControl(InputLine);
    FinishCreate();
}

void TSTDTREEDLG::CreateParams(TCreateParams& params)
{
    tTovinForm::CreateParams(params);
    // These parameters are read when the window is created, so ParentWindow has to be set before
    // that; MakeInputLine does it right after making the form. With 0 the base class's choice
    // stands.
    if (ParentWindow != 0)
        params.WndParent = ParentWindow;
}

void TSTDTREEDLG::FormShow(TObject*)
{
    // Posted and not done at once: the message is handled only after the show event has returned,
    // and WndProc then brings the dialog to the front.
    PostMessage(Handle(), WM_STDTREEACTIVATE, 0, 0);
}

void TSTDTREEDLG::WndProc(TMessage& m)
{
    if (m.Msg == WM_STDTREEACTIVATE) {
        BringToFront();
        return;
    }
    tTovinForm::WndProc(m);
}

void TSTDTREEDLG::InputLineKeyDown(TObject*, WORD& key, TShiftState)
{
    // Where the tree button is hidden, F10 is left to its usual handling. Setting key to 0 marks
    // it as used up.
    if (key == VK_F10 && id_calltree->Visible()) {
        key = 0;
        id_calltreeClick(id_calltree);
    }
}

// The tree starts in the folder of the line's text; a file name behind it is kept and comes
// back behind the chosen folder. The whole text is used: a cut path would start elsewhere.
void TSTDTREEDLG::id_calltreeClick(TObject*)
{
    const std::string line = InputLine->Text();
    std::string start, name;
    // A line that is a folder as a whole leaves name empty, so the chosen folder alone comes back.
    // With "C:\Docs\new.txt", no folder itself, and "D:\Work" chosen, the line becomes
    // "D:\Work\new.txt".
    if (FsIsDirectory(line.c_str()))
        start = line;
    else
        SplitAtLastBackslash(line, start, name);
    // start goes in as the folder to open and comes back as the chosen one; after a cancel the
    // line is not touched.
    if (!inputdlg::ChooseDirectory(Handle(), start, MAX_PATH - 1, InputLine->Handle()))
        return;
    InputLine->SetText(JoinFolderAndName(start, name));
    InputLine->SetFocus();
}

void TSTDTREEDLG::BrowseButtonClick(TObject*)
{
    BrowseIntoEdit(InputLine, "*.*", true);
}

void TSTDTREEDLG::FormCloseQuery(TObject*, bool& canClose)
{
    // Only OK is checked, so Cancel can close the dialog whatever the line holds. A read-only line
    // is exempt too, because the user could not shorten it.
    if (ModalResult == mrOk && !InputLine->ReadOnly())
        canClose = inputdlg::TextFitsOrFlag(InputLine, MaxLen);
}

// ---- the input-line functions ----

namespace {

// The dialog made for an owner window: owned by the main form when the owner is the main
// window, else by nobody; its window belongs to the owner's last active popup.
std::unique_ptr<TSTDTREEDLG> MakeInputLine(HWND owner, const char* caption, const char* prompt)
{
    TComponent* formOwner = nullptr;
    if (owner != 0 && owner == Application->MainHandle())
        formOwner = Application->MainForm;
    auto dlg = std::make_unique<TSTDTREEDLG>(formOwner);
    // GetLastActivePopup gives owner itself when it has no popup open; otherwise the dialog lies
    // over the popup and not behind it.
    if (owner != 0)
        dlg->ParentWindow = GetLastActivePopup(owner);
    dlg->SetCaption(caption != nullptr ? caption : "");
    dlg->TextField->SetCaption(prompt != nullptr ? prompt : "");
    return dlg;
}

// Without the tree button OK takes its place.
void HideTreeButton(TSTDTREEDLG& dlg)
{
    dlg.id_calltree->Hide();
    // By the constructor's bounds OK moves from 68 to 162, next to Cancel at 256.
    dlg.OK->SetLeft(dlg.id_calltree->Left());
}

}  // namespace

WORD InputLineDialog(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen,
                     bool treeButton, bool password, bool browseButton, LONG helpContext)
{
    // The hook answers in place of the dialog, and does so before the test for a QApplication, so
    // it also works without a screen. It gets the texts and the room, but none of the button,
    // password or help settings.
    if (TheInputLineHook())
        return TheInputLineHook()(caption != nullptr ? caption : "", prompt != nullptr ? prompt : "", text,
                                  maxLen);
    if (QApplication::instance() == nullptr)
        return mrCancel;   // no screen to ask on
    auto dlg = MakeInputLine(owner, caption, prompt);
    // Replaces the constructor's help context even when it is 0; PickNameRangeDialog does not set
    // one and keeps the constructor's.
    dlg->HelpContext = helpContext;
    dlg->MaxLen = maxLen;
    dlg->InputLine->SetText(text);
    if (password)
        dlg->InputLine->SetPasswordChar('*');
    if (!treeButton)
        HideTreeButton(*dlg);
    if (!browseButton)
        dlg->BrowseButton->Hide();
    // Any way of closing other than OK, such as the window's close box, counts as Cancel.
    const WORD result = ShowModalFor(owner, dlg.get()) == mrOk ? mrOk : mrCancel;
    // text is written only after OK, so a caller still has its old value after a cancel.
    if (result == mrOk)
        text = dlg->InputLine->Text();
    return result;
}

// This and the four functions after it only fix some of the switches of InputLineDialog; the hook,
// the room check and the rule that a cancel leaves text alone hold for them as well.
WORD InputLineDialogOpts(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen,
                         bool treeButton, bool password, bool browseButton)
{
    return InputLineDialog(owner, caption, prompt, text, maxLen, treeButton, password, browseButton, 0);
}

WORD InputLineDialogTree(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen)
{
    return InputLineDialog(owner, caption, prompt, text, maxLen, true, false, false, 0);
}

WORD InputLineDialogTreeHelp(HWND owner, const char* caption, const char* prompt, std::string& text,
                             int maxLen, LONG helpContext)
{
    return InputLineDialog(owner, caption, prompt, text, maxLen, true, false, false, helpContext);
}

WORD InputLineDialogPlain(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen)
{
    return InputLineDialog(owner, caption, prompt, text, maxLen, false, false, false, 0);
}

WORD InputPasswordDialog(HWND owner, const char* caption, const char* prompt, std::string& text, int maxLen)
{
    return InputLineDialog(owner, caption, prompt, text, maxLen, false, true, false, 0);
}

WORD PickNameRangeDialog(HWND owner, const char* caption, const char* prompt, const std::string& text,
                         int& first, int& last)
{
    // The input-line hook is not asked here, so without a QApplication the result is always
    // Cancel.
    if (QApplication::instance() == nullptr)
        return mrCancel;
    auto dlg = MakeInputLine(owner, caption, prompt);
    dlg->InputLine->SetText(text);
    // The name is only there to be marked: the user can select in it but not change it, so the
    // positions fit the text that was passed in.
    dlg->InputLine->SetReadOnly(true);
    HideTreeButton(*dlg);
    dlg->BrowseButton->Hide();
    if (ShowModalFor(owner, dlg.get()) != mrOk)
        return mrCancel;
    // Positions count from 0 and last is included: "port" marked in "report.txt" starts at 2 with
    // length 4, giving first 2 and last 5. With nothing marked last is first - 1, which callers
    // have to expect.
    first = dlg->InputLine->SelStart();
    last = first + dlg->InputLine->SelLength() - 1;
    return mrOk;
}

// ---- TCOMBOINPUT ----

TCOMBOINPUT::TCOMBOINPUT(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(312);
    SetClientHeight(199);
    Position = TPosition::poScreenCenter;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    Prompt = new TLabel(this);
    Prompt->Name = "Prompt";
    Prompt->SetParent(this);
    Prompt->SetBounds(8, 4, 300, 28);
    Prompt->SetWordWrap(true);
    ComboEdit = new TComboBox(this);
    ComboEdit->Name = "ComboEdit";
    ComboEdit->SetParent(this);
    ComboEdit->SetBounds(8, 35, 300, 21);
    ComboEdit->DropDownCount = 10;
    lbText = new TLabel(this);
    lbText->Name = "lbText";
    lbText->SetParent(this);
    lbText->SetBounds(8, 60, 300, 14);
    lbText->SetCaption("Or select predefined selection type:");
    ListPredefined = new TListBox(this);
    ListPredefined->Name = "ListPredefined";
    ListPredefined->SetParent(this);
    ListPredefined->SetBounds(8, 76, 298, 93);
    // The list sorts itself, so an index does not follow the order of the settings file; the
    // handlers therefore fetch the item's text.
    ListPredefined->SetListStyle(ListPredefined->ListStyle() | LBS_SORT);
    ListPredefined->OnClick = [this](TObject* s) { ListPredefinedClick(s); };
    ListPredefined->OnDblClick = [this](TObject* s) { ListPredefinedDblClick(s); };
    DefineButton = new TButton(this);
    DefineButton->Name = "DefineButton";
    DefineButton->SetParent(this);
    DefineButton->SetBounds(61, 174, 80, 23);
    DefineButton->SetCaption("&Define...");
    DefineButton->OnClick = [this](TObject* s) { DefineButtonClick(s); };
    OK = MakeOkButton(this, "OK", "OK", {143, 174, 80, 23});
    // Esc reaches CancelClick, which first only closes an open drop-down list.
    Cancel = MakeCancelButton(this, "Cancel", {227, 174, 80, 23}, mrNone);
    Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
    Translate1 = new TTranslate(this);
    ResolutionFix1 = new TResolutionFix(this);
    SetActiveControl(ComboEdit);
    FinishCreate();
}

void TCOMBOINPUT::FormShow(TObject*)
{
    // ShowComboInputDialog stores the preset in InitialText, and it reaches the line only now,
    // when the lists have been filled.
    ComboEdit->SetText(InitialText);
}

void TCOMBOINPUT::FillTemplateList()
{
    // The list is filled again after a template has been defined; without clearing it every name
    // would appear twice.
    ListPredefined->Clear();
    for (const std::string& name : ReadSearchTemplates(TemplateSection.c_str(), SettingsFile.c_str()))
        ListPredefined->AddItem(name);
}

void TCOMBOINPUT::ListPredefinedClick(TObject*)
{
    const int i = ListPredefined->ItemIndex();
    // The ">" in front marks the text as a template's name and not a typed pattern.
    // DefineButtonClick takes it off again, and StoreComboInputHistory keeps such texts out of the
    // history.
    if (i >= 0)
        ComboEdit->SetText(">" + ListPredefined->Item(i));
}

void TCOMBOINPUT::ListPredefinedDblClick(TObject*)
{
    // A double click while no entry is selected must not confirm the dialog.
    if (ListPredefined->ItemIndex() >= 0)
        OK->Click();
}

void TCOMBOINPUT::DefineButtonClick(TObject*)
{
    std::string name;
    const int i = ListPredefined->ItemIndex();
    const std::string typed = ComboEdit->Text();
    // The selected list entry comes first, then a template name typed with ">"; otherwise the
    // define dialog starts with an empty name.
    if (i >= 0)
        name = ListPredefined->Item(i);
    else if (!typed.empty() && typed[0] == '>')
        name = typed.substr(1);
    // The service may not be installed, hence the first test. The list is read anew only when the
    // service reports success.
    if (FilterServices().defineSelectionDialog && FilterServices().defineSelectionDialog(this, name))
        FillTemplateList();
}

void TCOMBOINPUT::CancelClick(TObject*)
{
    if (ComboEdit->DroppedDown())
        ComboEdit->SetDroppedDown(false);
    else
        ModalResult = mrCancel;
}

void TCOMBOINPUT::FormCloseQuery(TObject*, bool& canClose)
{
    // lineEdit() is null for a combo box that cannot be edited, which LineFitsOrFlag accepts.
    if (ModalResult == mrOk)
        canClose = LineFitsOrFlag(ComboEdit->Combo()->lineEdit(), MaxLen);
}

// ---- the combo-input function and its lists ----

std::vector<std::string> ReadComboInputHistory(const char* section, const char* settingsFile)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 20; ++i) {
        char value[MAX_PATH] = {0};
        GetPrivateProfileString(section, std::to_string(i).c_str(), "", value, sizeof value, settingsFile);
        // The keys "0" to "19" are read in order and the first empty one ends the history, so
        // entries have to be stored without gaps.
        if (value[0] == '\0')
            break;
        entries.emplace_back(value);
    }
    return entries;
}

void StoreComboInputHistory(const std::string& text, const std::vector<std::string>& oldEntries,
                            const char* section, const char* settingsFile)
{
    if (text.empty() || text[0] == '>')
        return;
    // The newest text takes key 0 and the old entries move down by one, so oldEntries has to be
    // the list now stored in this section.
    WritePrivateProfileString(section, "0", text.c_str(), settingsFile);
    int key = 1;
    for (const std::string& entry : oldEntries) {
        // Once the text's own old place is reached, the rest is already right: "c" added to a, b,
        // c, d writes c, a, b and leaves d at key 3. With 20 entries and a new text, the oldest
        // drops out.
        if (key >= 20 || entry == text)
            break;
        WritePrivateProfileString(section, std::to_string(key).c_str(), entry.c_str(), settingsFile);
        ++key;
    }
}

// A search for duplicate files carries a flag in the eleventh field of its flags; those are
// not offered as selection templates.
std::vector<std::string> ReadSearchTemplates(const char* section, const char* settingsFile)
{
    static const std::string suffix = "_SearchFor";
    std::vector<char> keys(8192, '\0');
    // A null key name asks for the names of all keys in the section: each ends in a zero byte, and
    // an empty one ends the list, which is what the loop below stops at.
    GetPrivateProfileString(section, nullptr, "", keys.data(), static_cast<int>(keys.size()), settingsFile);
    std::vector<std::string> names;
    for (const char* k = keys.data(); *k != '\0'; k += std::strlen(k) + 1) {
        const std::string key = k;
        // The suffix has 10 characters, so a longer key leaves at least one for the template's
        // name.
        if (key.size() <= 10 || !EndsWithIgnoringCase(key, suffix))
            continue;
        const std::string name = key.substr(0, key.size() - suffix.size());
        char flags[MAX_PATH] = {0};
        GetPrivateProfileString("searches", (name + "_SearchFlags").c_str(), "", flags, sizeof flags,
                                settingsFile);
        std::string field;
        const char* p = flags;
        // Ten "|" lie before the eleventh field. If there are fewer, p becomes null, field stays
        // empty and the template is offered.
        for (int n = 0; n < 10 && p != nullptr; ++n) {
            p = std::strchr(p, '|');
            if (p != nullptr)
                ++p;
        }
        if (p != nullptr)
            field = std::string(p, std::strcspn(p, "|"));
        // An empty field or one that begins with "0" means the flag is not set; anything else
        // leaves the template out.
        if (!field.empty() && field[0] != '0')
            continue;
        names.push_back(name);
    }
    return names;
}

WORD ShowComboInputDialog(HWND owner, const char* caption, const char* prompt, const char* listLabel,
                          const char* defineCaption, std::string& text, int maxLen, const char* historySection,
                          const char* templateSection, const char* settingsFile)
{
    if (QApplication::instance() == nullptr)
        return mrCancel;
    TCOMBOINPUT dlg(nullptr);
    dlg.SetCaption(caption != nullptr ? caption : "");
    dlg.Prompt->SetCaption(prompt != nullptr ? prompt : "");
    dlg.MaxLen = maxLen;
    // The room is checked when OK is pressed, not by the line: a line with a maximum length cuts
    // an over-long preset or a pasted path without telling anyone.
    dlg.ComboEdit->SetMaxLength(0);
    // Kept beyond filling the drop-down list, because StoreComboInputHistory needs the old order
    // after the dialog has closed.
    const std::vector<std::string> history = ReadComboInputHistory(historySection, settingsFile);
    for (const std::string& entry : history)
        dlg.ComboEdit->AddItem(entry);
    dlg.InitialText = text;
    dlg.DefineButton->SetCaption(defineCaption != nullptr ? defineCaption : "");
    dlg.lbText->SetCaption(listLabel != nullptr ? listLabel : "");
    dlg.TemplateSection = templateSection != nullptr ? templateSection : "";
    dlg.SettingsFile = settingsFile != nullptr ? settingsFile : "";
    // Reads TemplateSection and SettingsFile, so both have to be set before this call.
    dlg.FillTemplateList();
    const WORD result = ShowModalFor(owner, &dlg) == mrOk ? mrOk : mrCancel;
    // Whatever the button: the edited text comes back and goes into the history, unless it does
    // not fit the room (only Cancel gets here with such a text; it is not cut but dropped).
    const std::string edited = dlg.ComboEdit->Text();
    // The same measure as the check on OK, so a text that passed there is not dropped here; a
    // maxLen of 0 or less again means no limit.
    if (maxLen <= 0 || inputdlg::CharCount(edited) <= maxLen) {
        text = edited;
        StoreComboInputHistory(text, history, historySection, settingsFile);
    }
    return result;
}
