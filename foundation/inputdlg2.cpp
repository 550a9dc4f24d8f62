// The check-box dialog and the missing-drive dialog.
#include "foundation/inputdlg2.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cctype>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "platform/win16/codepage.h"

// ---- file-local helpers ----

namespace {

// A checksum file name split into its folder part (with its "\" or ":") and its name part. A
// line without "\" has a folder part only when it begins with a drive letter and ":", or when
// a ":" stands at its third or fourth character (a connection or device prefix).
void SplitChecksumLine(const std::string& line, std::string& folder, std::string& name)
{
    // Index of the first character of the name part; npos means the line has no folder part.
    // Whichever branch is taken, folder + name gives the line back unchanged, and the check-box
    // handlers rely on that when they put it together again.
    size_t cut = std::string::npos;
    const size_t slash = line.rfind('\\');
    // The last "\" wins over a ":": "c:\sums\a.md5" splits into "c:\sums\" and "a.md5", while
    // "c:a.md5" splits into "c:" and "a.md5".
    if (slash != std::string::npos)
        cut = slash + 1;
    else if (line.size() >= 2 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0])))
        cut = 2;
    else if (line.size() >= 3 && line[2] == ':')
        cut = 3;
    else if (line.size() >= 4 && line[3] == ':')
        cut = 4;
    if (cut == std::string::npos) {
        folder.clear();
        name = line;
    } else {
        folder = line.substr(0, cut);
        name = line.substr(cut);
    }
}

// The name part's extension with its dot ("" without one).
std::string ExtensionOf(const std::string& name)
{
    // The last dot counts: "a.tar.gz" gives ".gz". A name that begins with its only dot, such as
    // ".md5", is all extension and leaves an empty base.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// ---- TCheckEditBox ----

TCheckEditBox::TCheckEditBox(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(337);
    SetClientHeight(125);
    SetCaption("CheckEditBox");
    // The form sees keys before the focused control does, so F2 also works while the cursor is in
    // the edit line.
    KeyPreview = true;
    Position = TPosition::poScreenCenter;
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    InfoText = new TLabel(this);
    InfoText->Name = "InfoText";
    InfoText->SetParent(this);
    InfoText->SetBounds(8, 4, 321, 15);
    InfoText->SetWordWrap(true);
    Edit1 = new TEdit(this);
    Edit1->Name = "Edit1";
    Edit1->SetParent(this);
    Edit1->SetBounds(8, 24, 321, 21);
    Edit1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Edit1KeyDown(s, k, sh); };
    // Addresses of the member pointers, so that one loop can create the boxes and fill the
    // members. Their tops are 48, 64 and 80.
    TCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3};
    for (int i = 0; i < 3; ++i) {
        auto* box = new TCheckBox(this);
        box->Name = "CheckBox" + std::to_string(i + 1);
        box->SetParent(this);
        box->SetBounds(8, 48 + 16 * i, 321, 13);
        *boxes[i] = box;
    }
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
    BtnOK = MakeOkButton(this, "BtnOK", "&OK", {54, 100, 90, 23});
    BtnTree = new TButton(this);
    BtnTree->Name = "BtnTree";
    BtnTree->SetParent(this);
    BtnTree->SetBounds(148, 100, 90, 23);
    BtnTree->Tag = 5002;
    BtnTree->SetCaption("Tree");
    BtnTree->OnClick = [this](TObject* s) { BtnTreeClick(s); };
    BtnCancel = MakeCancelButton(this, "BtnCancel", {242, 100, 90, 23});
    ResolutionFix1 = new TResolutionFix(this);
    Translate1 = new TTranslate(this);
    SetActiveControl(Edit1);
    FinishCreate();
}

// F2 closes a transfer question with "in background" (the first box comes back as 2).
void TCheckEditBox::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    if (key != VK_F2 || (shift & (ssShift | ssCtrl | ssAlt)) != 0)
        return;
    // The question is recognized by the first box's caption alone. A caller that wants F2 must
    // pass exactly one of these two language strings; with other captions the key goes on to the
    // focused control.
    const std::string caption = CheckBox1->Caption();
    if (caption != LangStr(1189) && caption != LangStr(1185))
        return;
    key = 0;
    // Set before the click, because ShowCheckEditBox reads it after the modal loop and then
    // reports 2 for the first box, ticked or not.
    F2Pressed = true;
    BtnOK->Click();
}

// F10 does the work of the tree button, but only where the caller asked for that button.
void TCheckEditBox::Edit1KeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_F10 && BtnTree->Visible()) {
        key = 0;
        BtnTreeClick(BtnTree);
    }
}

void TCheckEditBox::BtnTreeClick(TObject*)
{
    const std::string old = Edit1->Text();
    std::string chosen = old;
    if (!inputdlg::ChooseDirectory(Handle(), chosen, MAX_PATH - 1, Edit1->Handle()))
        return;
    // The tree yields only a folder, so the file name typed before is carried over: "c:\a\x.md5"
    // with "d:\b" chosen becomes "d:\b\x.md5". The "\" is added only between two parts that are
    // not empty and when the folder does not end in one already.
    if (ChecksumNameMode) {
        const size_t slash = old.rfind('\\');
        const std::string name = slash == std::string::npos ? old : old.substr(slash + 1);
        if (!name.empty() && !chosen.empty() && chosen.back() != '\\')
            chosen += '\\';
        chosen += name;
    }
    Edit1->SetText(chosen);
    Edit1->SetFocus();
}

// Checksum-name mode: ticked, the name becomes "*" (all files of the folder); unticked, the
// remembered name returns. The extension stays.
void TCheckEditBox::CheckBox1Click(TObject*)
{
    // With the second box hidden, the first one is an ordinary option and must leave the text
    // alone.
    if (!ChecksumNameMode || !CheckBox2->Visible())
        return;
    std::string folder, name;
    SplitChecksumLine(Edit1->Text(), folder, name);
    const std::string extension = ExtensionOf(name);
    std::string base;
    if (CheckBox1->Checked()) {
        // The base is the name without its extension: "c:\a\x.sfv" remembers "x" and shows
        // "c:\a\*.sfv". Unticking splits the current line afresh, so a folder or extension changed
        // in the meantime is kept and only "*" gives way to "x".
        RememberedBaseName = kvwin::CutUtf8(name.substr(0, name.size() - extension.size()), MAX_PATH - 1);
        base = "*";
    } else {
        base = RememberedBaseName;
    }
    Edit1->SetText(folder + base + extension);
}

// Switches the checksum type by swapping the extension: ticked, "c:\a\x.sfv" becomes "c:\a\x.md5";
// unticked, it turns back. An empty line or a name without an extension stays as it is. The base
// is kept, so a "*" set by the first box survives.
void TCheckEditBox::CheckBox2Click(TObject*)
{
    if (!ChecksumNameMode)
        return;
    const std::string line = Edit1->Text();
    std::string folder, name;
    SplitChecksumLine(line, folder, name);
    const std::string extension = ExtensionOf(name);
    if (line.empty() || extension.empty())
        return;
    const std::string base = name.substr(0, name.size() - extension.size());
    Edit1->SetText(folder + base + (CheckBox2->Checked() ? ".md5" : ".sfv"));
}

// The length is checked only for OK with a visible edit line. Cancel must get through with any
// text, and a hidden edit has nothing to check.
void TCheckEditBox::FormCloseQuery(TObject*, bool& canClose)
{
    if (ModalResult == mrOk && HasEdit)
        canClose = inputdlg::TextFitsOrFlag(Edit1, MaxLen);
}

// ---- the check-box functions ----

namespace {

// Hidden parts shrink the dialog: the buttons move up and the form loses the height.
void ShrinkForHiddenParts(TCheckEditBox& dlg, bool second, bool third, bool edit)
{
    // Collects the height that disappears; the buttons and the client height are moved by it once
    // at the end, so each part above must add its share.
    int total = 0;
    if (!third) {
        dlg.CheckBox3->Hide();
        total += dlg.CheckBox3->Height();
    }
    if (!second) {
        dlg.CheckBox2->Hide();
        total += dlg.CheckBox2->Height();
        // The third box takes over the second one's place. This runs before the shift below, which
        // then moves the boxes by one common amount.
        dlg.CheckBox3->SetTop(dlg.CheckBox3->Top() - dlg.CheckBox2->Height());
    }
    if (!edit) {
        dlg.Edit1->Hide();
        // Without an edit line the info text may wrap over several lines, so its height is
        // measured for the label's width. A result of 0 or less means the widget has no such
        // height, and the label keeps its own.
        const int textHeight = dlg.InfoText->Widget()->heightForWidth(dlg.InfoText->Width());
        if (textHeight > 0)
            dlg.InfoText->SetHeight(textHeight);
        const int newTop = dlg.InfoText->Top() + dlg.InfoText->Height() + 5;
        // Puts the first box 5 pixels below the text. With the constructor's sizes, a 15-pixel
        // text gives newTop 24 and shift 24, so the dialog shrinks. A 45-pixel text gives newTop
        // 54 and shift -6, so the boxes move down and the dialog grows by 6.
        const int shift = dlg.CheckBox1->Top() - newTop;
        for (TCheckBox* box : {dlg.CheckBox1, dlg.CheckBox2, dlg.CheckBox3})
            box->SetTop(box->Top() - shift);
        total += shift;
    }
    for (TButton* b : {dlg.BtnOK, dlg.BtnTree, dlg.BtnCancel})
        b->SetTop(b->Top() - total);
    dlg.SetClientHeight(dlg.ClientHeight() - total);
}

}  // namespace

// The common body of the check-box functions. A null check2Caption or check3Caption hides that
// box, and a null editText hides the edit line. The check values go in as zero or not zero and
// come back after Cancel too, so the caller must look at the answer before using them; the text
// changes only on OK.
WORD ShowCheckEditBox(HWND owner, const char* info, const char* caption, const char* check1Caption,
                      const char* check2Caption, const char* check3Caption, int& check1, int* check2,
                      int* check3, std::string* editText, int maxLen, bool treeButton,
                      const char* checksumName, LONG helpContext)
{
    // Widgets need a QApplication. Without one the question counts as cancelled and the caller's
    // values stay untouched.
    if (QApplication::instance() == nullptr)
        return mrCancel;
    TCheckEditBox dlg(Application->MainForm);
    dlg.InfoText->SetCaption(info != nullptr ? info : "");
    dlg.HelpContext = helpContext;
    dlg.SetCaption(caption != nullptr ? caption : "");
    dlg.CheckBox1->SetCaption(check1Caption != nullptr ? check1Caption : "");
    dlg.CheckBox1->SetChecked(check1 != 0);
    if (check2Caption != nullptr) {
        dlg.CheckBox2->SetCaption(check2Caption);
        dlg.CheckBox2->SetChecked(check2 != nullptr && *check2 != 0);
    }
    if (check3Caption != nullptr) {
        dlg.CheckBox3->SetCaption(check3Caption);
        dlg.CheckBox3->SetChecked(check3 != nullptr && *check3 != 0);
    }
    dlg.HasEdit = editText != nullptr;
    dlg.MaxLen = maxLen;
    if (editText != nullptr)
        dlg.Edit1->SetText(*editText);
    // Must follow the setting of the info caption, since the text's height is measured here.
    ShrinkForHiddenParts(dlg, check2Caption != nullptr, check3Caption != nullptr, editText != nullptr);
    if (!treeButton) {
        dlg.BtnTree->Hide();
        // OK and Cancel are centred with a gap of 4 pixels: at a width of 337 the middle is 168,
        // so OK starts at 76 and Cancel at 170.
        const int middle = dlg.ClientWidth() / 2;
        dlg.BtnOK->SetLeft(middle - 2 - dlg.BtnOK->Width());
        dlg.BtnCancel->SetLeft(middle + 2);
    }
    // The constructor made the edit line the active control; hidden, it cannot take the focus.
    if (!dlg.HasEdit)
        dlg.SetActiveControl(dlg.BtnOK);
    // Switched on only after the boxes and the text have their starting values. Until then both
    // click handlers return early, so filling the dialog cannot rewrite the line. The given name
    // is what unticking the first box brings back, even when the box starts ticked.
    if (checksumName != nullptr) {
        dlg.ChecksumNameMode = true;
        dlg.RememberedBaseName = kvwin::CutUtf8(checksumName, MAX_PATH - 1);
    }
    dlg.F2Pressed = false;
    const WORD result = ShowModalFor(owner, &dlg) == mrOk ? mrOk : mrCancel;
    // F2 outranks the box: 2 for "in background", otherwise 1 or 0.
    check1 = dlg.F2Pressed ? 2 : dlg.CheckBox1->Checked() ? 1 : 0;
    if (check2 != nullptr)
        *check2 = dlg.CheckBox2->Checked() ? 1 : 0;
    if (check3 != nullptr)
        *check3 = dlg.CheckBox3->Checked() ? 1 : 0;
    if (result == mrOk && editText != nullptr)
        *editText = dlg.Edit1->Text();
    return result;
}

WORD ShowCheckEditBox1(HWND owner, const char* info, const char* caption, const char* check1Caption,
                       int& check1, std::string* editText, int maxLen, bool treeButton)
{
    return ShowCheckEditBox(owner, info, caption, check1Caption, nullptr, nullptr, check1, nullptr, nullptr,
                            editText, maxLen, treeButton, nullptr, 0);
}

WORD ShowCheckEditBox2(HWND owner, const char* info, const char* caption, const char* check1Caption,
                       const char* check2Caption, int& check1, int& check2, std::string* editText,
                       int maxLen, bool treeButton)
{
    return ShowCheckEditBox(owner, info, caption, check1Caption, check2Caption, nullptr, check1, &check2,
                            nullptr, editText, maxLen, treeButton, nullptr, 0);
}

WORD ShowCheckEditBox3(HWND owner, const char* info, const char* caption, const char* check1Caption,
                       const char* check2Caption, const char* check3Caption, int& check1, int& check2,
                       int& check3, std::string* editText, int maxLen, bool treeButton)
{
    return ShowCheckEditBox(owner, info, caption, check1Caption, check2Caption, check3Caption, check1, &check2,
                            &check3, editText, maxLen, treeButton, nullptr, 0);
}

// The variant that reaches checksum-name mode. There the first box stands for "*" and the second
// chooses between ".md5" and ".sfv"; a null checksumName leaves both as plain options.
WORD ShowCheckEditBoxEx(HWND owner, const char* info, const char* caption, const char* check1Caption,
                        const char* check2Caption, int& check1, int& check2, std::string* editText,
                        int maxLen, bool treeButton, const char* checksumName, LONG helpContext)
{
    return ShowCheckEditBox(owner, info, caption, check1Caption, check2Caption, nullptr, check1, &check2,
                            nullptr, editText, maxLen, treeButton, checksumName, helpContext);
}

// ---- TDRIVEDLG ----

TDRIVEDLG::TDRIVEDLG(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(235);
    SetClientHeight(98);
    Tag = 1;
    SetCaption("ERROR!");
    Position = TPosition::poScreenCenter;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    Drivenotfound = new TLabel(this);
    Drivenotfound->Name = "Drivenotfound";
    Drivenotfound->SetParent(this);
    Drivenotfound->SetBounds(6, 8, 223, 18);
    Drivenotfound->Tag = 2;
    Drivenotfound->SetCaption("Drive not found!");
    TFont big;
    big.Name = "MS Sans Serif";
    big.Height = -13;
    big.Color = clBlack;
    Drivenotfound->SetFont(big);
    Pleasechooseanother = new TLabel(this);
    Pleasechooseanother->Name = "Pleasechooseanother";
    Pleasechooseanother->SetParent(this);
    Pleasechooseanother->SetBounds(6, 41, 160, 13);
    Pleasechooseanother->Tag = 3;
    Pleasechooseanother->SetCaption("Please choose another:");
    id_drivedlgchoose = new TComboBox(this);
    id_drivedlgchoose->Name = "id_drivedlgchoose";
    id_drivedlgchoose->SetParent(this);
    id_drivedlgchoose->SetBounds(171, 40, 60, 21);
    id_drivedlgchoose->SetStyle(TComboBoxStyle::csDropDownList);
    id_drivedlgchoose->Sorted = true;
    id_drivedlgchoose->DropDownCount = 20;
    id_drivedlgchoose->OnChange = [this](TObject* s) { id_drivedlgchooseChange(s); };
    id_drivedlgchoose->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { id_drivedlgchooseKeyDown(s, k, sh); };
    // With mrNone the answer is left to OkClick, which a choice in the list and the Enter key use
    // as well.
    Ok = MakeOkButton(this, "Ok", "OK", {43, 70, 90, 23}, mrNone);
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {139, 70, 90, 23}, mrNone);
    Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5500;
    SetActiveControl(id_drivedlgchoose);
    FinishCreate();
}

// Covers a dialog destroyed without FormClose having run; a second StopTimer does nothing.
TDRIVEDLG::~TDRIVEDLG()
{
    StopTimer();
}

void TDRIVEDLG::FillDrives(char drive)
{
    // Keeps id_drivedlgchooseChange quiet while the list is built and the current drive selected.
    // Otherwise a change event could answer the question before the user has seen it.
    filling_ = true;
    id_drivedlgchoose->ClearItems();
    for (char letter = 'a'; letter <= 'z'; ++letter)
        if (IsDriveAllowed(letter) && FsDriveType(letter - 'a') != 0) {
            // The letter replaces the "c" at index 2, giving "[-d-]" for drive d.
            // ShowDriveNotFoundDialog reads it back from the same index, so the two must change
            // together.
            std::string entry = "[-c-]";
            entry[2] = letter;
            id_drivedlgchoose->AddItem(entry);
        }
    const std::string own = std::string("[-") + drive + "-]";
    // The -1 makes the search begin at the top of the list. A drive that is not listed finds no
    // match.
    id_drivedlgchoose->Perform(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(own.c_str()));
    filling_ = false;
}

void TDRIVEDLG::StopTimer()
{
    // The handle is asked for only when the window exists, so that stopping does not create one
    // just to kill a timer.
    if (TimerRunning && HandleAllocated())
        KillTimer(Handle(), 1);
    TimerRunning = false;
}

void TDRIVEDLG::FormShow(TObject*)
{
    // Without a callback the tick arrives as WM_TIMER in WndProc, half a second after showing.
    // WndProc stops the timer at once, so it fires for one check only.
    SetTimer(Handle(), 1, 500, nullptr);
    TimerRunning = true;
}

void TDRIVEDLG::FormClose(TObject*, TCloseAction&)
{
    StopTimer();
}

// The first tick: a minimized main window would hide the question; it is restored for it.
void TDRIVEDLG::WndProc(TMessage& m)
{
    if (m.Msg == WM_TIMER && m.WParam == 1) {
        // Stopped before the restore, which sends messages and could otherwise let a further tick
        // in.
        StopTimer();
        const HWND main = Application->MainHandle();
        if (main != 0 && IsIconic(main)) {
            // A modal dialog keeps the main window disabled, so it is enabled just for the
            // restore. Afterwards the dialog is raised above it again, and the window is disabled
            // so that the question stays modal.
            EnableWindow(main, TRUE);
            SendMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
            BringToFront();
            EnableWindow(main, FALSE);
        }
        return;
    }
    tTovinForm::WndProc(m);
}

// Choosing a drive answers at once, unless the user is only moving through the list by keys.
void TDRIVEDLG::id_drivedlgchooseChange(TObject*)
{
    if (filling_)
        return;
    // A negative GetKeyState means the key is down. Each arrow step changes the selection, so
    // without this test the first press of Down would close the dialog; after moving by keys the
    // user confirms with Enter or OK.
    for (int key : {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT})
        if (GetKeyState(key) < 0)
            return;
    OkClick(Ok);
}

void TDRIVEDLG::id_drivedlgchooseKeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_RETURN) {
        key = 0;
        OkClick(Ok);
    }
}

void TDRIVEDLG::OkClick(TObject*)
{
    ModalResult = mrOk;
}

void TDRIVEDLG::CancelClick(TObject*)
{
    ModalResult = mrCancel;
}

// The drive goes in as the one to preselect and comes back as the chosen letter; on Cancel it
// keeps its value.
WORD ShowDriveNotFoundDialog(char& drive)
{
    if (QApplication::instance() == nullptr)
        return mrCancel;
    TDRIVEDLG dlg(nullptr);
    dlg.FillDrives(drive);
    const WORD result = ShowModalFor(Application->MainHandle(), &dlg) == mrOk ? mrOk : mrCancel;
    // FormClose is called directly to have the timer stopped before the result is read; the action
    // is needed only as its argument.
    TCloseAction action = TCloseAction::caHide;
    dlg.FormClose(&dlg, action);
    if (result == mrOk) {
        const std::string entry = dlg.id_drivedlgchoose->Text();
        // "[-d-]" gives 'd'. OK with nothing selected leaves the text too short and gives a blank,
        // so callers must expect ' ' beside the letters.
        drive = entry.size() >= 3 ? entry[2] : ' ';
    }
    return result;
}
