// The log window.
#include "foundation/logwin.h"

#include <QApplication>
#include <QClipboard>

#include "foundation/langunit.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/user.h"
#include "platform/win16/codepage.h"

TProgressDialog* ProgressLogForm = nullptr;
// The window that OpenProgressLog disables while the log is up; 0 means there is none to enable
// again.
HWND ProgressLogOwner = 0;
BYTE LogBusy = 0;

namespace {

// A negative index, which an empty list gives as Count() - 1, is ignored.
void ScrollToLast(int index)
{
    if (ProgressLogForm != nullptr && index >= 0)
        ProgressLogForm->ListBox1->Perform(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

void EnableOwner()
{
    if (ProgressLogOwner != 0)
        EnableWindow(ProgressLogOwner, TRUE);
}

}  // namespace

// The comparison matters because Button1Click only releases the window: a new log may already be
// open when the old one is destroyed, and its pointer must survive.
TProgressDialog::~TProgressDialog()
{
    if (ProgressLogForm == this)
        ProgressLogForm = nullptr;
}

TProgressDialog::TProgressDialog(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(427);
    SetClientHeight(311);
    SetCaption("Progress");
    KeyPreview = true;
    Position = TPosition::poScreenCenter;
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    ListBox1 = new TListBox(this);
    ListBox1->Name = "ListBox1";
    ListBox1->SetParent(this);
    ListBox1->SetBounds(4, 4, 417, 269);
    ListBox1->SetItemHeight(13);
    ListBox1->SetMultiSelect(true);
    ListBox1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ListBox1KeyDown(s, k, sh); };
    Button1 = new TButton(this);
    Button1->Name = "Button1";
    Button1->SetParent(this);
    Button1->SetBounds(176, 280, 75, 25);
    Button1->SetCaption("Close");
    Button1->SetDefault(true);
    Button1->SetCancel(true);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    ResolutionFix1 = new TResolutionFix(this);
    Translate1 = new TTranslate(this);
    SetActiveControl(Button1);
    FinishCreate();
}

void TProgressDialog::Button1Click(TObject*)
{
    // While busy, the button aborts and leaves the window open. With AbortEndsBusy 0 the log stays
    // busy until the operation itself calls ProgressLogSetBusy(false).
    if (LogBusy) {
        if (AbortTarget != nullptr)
            AbortTarget->Abort();
        if (AbortEndsBusy)
            ProgressLogSetBusy(false);
        return;
    }
    EnableOwner();
    ProgressLogForm = nullptr;
    // Release defers the destruction, since this handler is still running inside a click on the
    // form's own button.
    Release();
}

void TProgressDialog::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    if (key == VK_TAB) {
        if (ListBox1->Focused())
            Button1->SetFocus();
        else
            ListBox1->SetFocus();
        key = 0;
        return;
    }
    // Unlike the button, these keys end the busy state whatever AbortEndsBusy says. The key is
    // then zeroed, because a button click following from it would find LogBusy 0 and close the
    // window.
    if ((key == VK_RETURN || key == VK_ESCAPE) && shift == 0 && LogBusy) {
        if (AbortTarget != nullptr)
            AbortTarget->Abort();
        ProgressLogSetBusy(false);
        key = 0;
    }
}

void TProgressDialog::FormCloseQuery(TObject* sender, bool& canClose)
{
    // Closing while busy counts as a press of the button: it aborts, and the window stays for its
    // lines to be read.
    if (LogBusy) {
        canClose = false;
        Button1Click(sender);
        return;
    }
    EnableOwner();
    canClose = true;
}

void TProgressDialog::ListBox1KeyDown(TObject*, WORD& key, TShiftState shift)
{
    if ((key == 'C' || key == VK_INSERT) && shift == ssCtrl) {
        const std::string text = ProgressLogSelectedText();
        if (QApplication::clipboard() != nullptr)
            QApplication::clipboard()->setText(QString::fromStdString(text));
    }
}

// The close box is greyed, but Alt+F4 still comes as SC_CLOSE: it asks the close query.
void TProgressDialog::WndProc(TMessage& m)
{
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 becomes
    // 0xF060, SC_CLOSE.
    if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_CLOSE) {
        Close();
        return;
    }
    tTovinForm::WndProc(m);
}

// ---- public functions ----

HWND OpenProgressLog(HWND owner, bool busy, TLogAbortTarget* abortTarget, const char* caption)
{
    // An earlier log goes first, so that its owner is enabled before ProgressLogOwner is
    // overwritten.
    CloseProgressLog();
    const HWND main = Application->MainHandle();
    TComponent* ownerForm = nullptr;
    // Only a log over the main window is owned by the main form and destroyed with it; for another
    // window the form gets no owner component.
    if (owner == 0 || owner == main) {
        owner = main;
        ownerForm = Application->MainForm;
    }
    ProgressLogOwner = owner;
    ProgressLogForm = new TProgressDialog(ownerForm);
    ProgressLogForm->SetCaption(caption ? caption : "");
    ProgressLogForm->AbortEndsBusy = 1;
    ProgressLogForm->AbortTarget = abortTarget;
    // Must follow the assignment of ProgressLogForm, or the button would not get its caption.
    ProgressLogSetBusy(busy);
    const HWND h = ProgressLogForm->Handle();
    const HMENU sys = GetSystemMenu(h, FALSE);
    DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND);
    EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    ProgressLogForm->Show();
    ProgressLogForm->BringToFront();
    ProgressLogForm->Update();
    if (owner != 0)
        EnableWindow(owner, FALSE);
    return h;
}

void CloseProgressLog()
{
    if (ProgressLogForm == nullptr)
        return;
    // The owner is enabled before the window is destroyed, as Windows cannot hand activation back
    // to a disabled window.
    EnableOwner();
    TProgressDialog* f = ProgressLogForm;
    ProgressLogForm = nullptr;
    delete f;
}

void ProgressLogSetBusy(bool busy)
{
    // The flag is set even when no log is open; only the caption needs the form.
    LogBusy = busy ? 1 : 0;
    if (ProgressLogForm != nullptr)
        ProgressLogForm->Button1->SetCaption(LangStr(busy ? 1209 : 1210));
}

void ProgressLogSetAbortEnds(bool flag)
{
    if (ProgressLogForm != nullptr)
        ProgressLogForm->AbortEndsBusy = flag ? 1 : 0;
}

void ProgressLogSetHelp(LONG context)
{
    if (ProgressLogForm != nullptr)
        ProgressLogForm->HelpContext = context;
}

void ProgressLogAddLine(const std::string& line)
{
    if (ProgressLogForm == nullptr)
        return;
    TListBox* list = ProgressLogForm->ListBox1;
    list->AddItem(kvwin::CutUtf8(line, 255));
    // The line that makes 1001 triggers the trim, which leaves 901. Redrawing is off meanwhile, so
    // the list does not repaint for each deletion.
    if (list->Count() > MaxLogLines) {
        list->Perform(WM_SETREDRAW, 0, 0);
        for (int i = 0; i < 100; ++i)
            list->DeleteItem(0);
        list->Perform(WM_SETREDRAW, 1, 0);
    }
    ScrollToLast(list->Count() - 1);
}

void ProgressLogReplaceLine(const std::string& line)
{
    if (ProgressLogForm == nullptr)
        return;
    TListBox* list = ProgressLogForm->ListBox1;
    const int last = list->Count() - 1;
    // A list box has no message to replace a string, so the last one is deleted and inserted again
    // at the same index. An empty list stays empty.
    if (last >= 0) {
        list->Perform(LB_DELETESTRING, static_cast<WPARAM>(last), 0);
        list->Perform(LB_INSERTSTRING, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(kvwin::CutUtf8(line, 255).c_str()));
    }
    ScrollToLast(last);
}

void ProgressLogDeleteLine()
{
    if (ProgressLogForm == nullptr)
        return;
    TListBox* list = ProgressLogForm->ListBox1;
    const int last = list->Count() - 1;
    if (last >= 0)
        list->DeleteItem(last);
    ScrollToLast(last);
}

std::string ProgressLogSelectedText()
{
    std::string text;
    if (ProgressLogForm == nullptr)
        return text;
    TListBox* list = ProgressLogForm->ListBox1;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Selected(i))
            text += list->Item(i) + "\r\n";
    // The limit applies to the joined text: three selected lines of 100 characters make 306 with
    // their line ends, and the cut falls 51 characters into the third.
    return kvwin::CutUtf8(text, 255);
}
