// The progress window, its command protocol and the percent bar.
#include "foundation/progress.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/filelistbox.h"
#include "foundation/panelaccess.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "platform/win16/codepage.h"

// Shows a progress window over a disabled owner, and lets the running operation drive it by window
// messages and learn from it that the user wants to stop. Opening a window pushes it on a stack
// whose top is CurrentProgressWindow; closing pops it, enables its owner and brings the covered
// window back. The ProgressSet functions turn their arguments into commands that WndProc hands to
// WMCommand, which moves the bars and texts. Esc, Cancel and the close box only set the shared
// ProgressAbort flag: the operation has to read it, from a reply or by asking, and close the
// window itself.
TDLG2FILEACTIONMIN* CurrentProgressWindow = nullptr;
TDLG2FILEACTIONMIN* PreviousProgressWindow = nullptr;
BYTE ProgressAbort = 0;
BYTE ProgressActive = 0;
// The window opened last. CloseProgressWindow compares with it to decide whether ProgressActive
// ends.
HWND LastProgressHandle = 0;
// Hands the owner to CreateParams, so it must be set before the new window's handle is made.
HWND ProgressOwnerWindow = 0;

namespace {
// The window CurrentOperationWindow falls back on when no progress window is open.
HWND ToolWindow = 0;
// Whether the stop set now was taken by a progress window (Esc, Cancel, its close box): it belongs
// to the operations running under the open windows and ends when the last of them closes. A stop
// set while no window is open (an operation's own wait) stays until it is cleared.
bool StopTakenByWindow = false;
const kvhost::GlobalReset kToolWindowResetRegistered(kvhost::ResetStage::Foundation, [] {
    ToolWindow = 0;
    StopTakenByWindow = false;
});

// Both flags are set together: the second is what lets PopCurrent drop the stop when the last
// window closes.
void TakeStop()
{
    ProgressAbort = 1;
    StopTakenByWindow = true;
}
}  // namespace

void SetCurrentToolWindow(HWND window) { ToolWindow = window; }

HWND CurrentOperationWindow()
{
    // Asks for HandleAllocated first, because Handle would create the window as a side effect.
    if (CurrentProgressWindow != nullptr && CurrentProgressWindow->HandleAllocated())
        return CurrentProgressWindow->Handle();
    // The tool window may have been destroyed since it was set, hence the IsWindow test.
    return ToolWindow != 0 && IsWindow(ToolWindow) ? ToolWindow : 0;
}

// ---- file-local helpers ----

namespace {

// Every open window, the current one last. The program keeps only the current and the previous
// window; a third window then dropped the first, whose owner stayed disabled for good. The full
// stack lets each window that closes hand over to the one it covered.
std::vector<TDLG2FILEACTIONMIN*>& Stack()
{
    static std::vector<TDLG2FILEACTIONMIN*> stack;
    return stack;
}

// Must follow every push and pop, as the rest of the unit reads the two globals. With A, B, C on
// the stack, C is current and B previous.
void SyncStackGlobals()
{
    auto& s = Stack();
    CurrentProgressWindow = s.empty() ? nullptr : s.back();
    PreviousProgressWindow = s.size() < 2 ? nullptr : s[s.size() - 2];
}

HWND MainWindow()
{
    return Application->MainHandle();
}

std::string MainCaption()
{
    return Application->MainForm != nullptr ? Application->MainForm->Caption() : Application->Title;
}

TForm* FormOfHandle(HWND h)
{
    // Forms without a handle are skipped, since asking for one would create it. The result is null
    // for a window that belongs to no form.
    for (TForm* f : Screen->forms)
        if (f->HandleAllocated() && f->Handle() == h)
            return f;
    return nullptr;
}

// Removes the current window from the stack and destroys it; the one it covered becomes current.
void PopCurrent()
{
    auto& s = Stack();
    if (s.empty())
        return;
    TDLG2FILEACTIONMIN* w = s.back();
    // Taken off the stack before it is destroyed, so that neither global points to a deleted
    // window while the steps below run.
    s.pop_back();
    SyncStackGlobals();
    // The user's stop ends with the operations it stopped: a later run starts without it.
    if (s.empty() && StopTakenByWindow)
        ClearProgressAbort();
    // The owner is enabled while the progress window still exists. If that window went first,
    // Windows would find the owner disabled and activate some other program's window.
    if (w->OwnerWindow != 0)
        EnableWindow(w->OwnerWindow, TRUE);
    delete w;
    if (CurrentProgressWindow != nullptr && CurrentProgressWindow->Visible())
        CurrentProgressWindow->BringToFront();
}

// Focuses the active panel's file list when it lies in the owner window; false when it does not.
bool FocusListOfOwner(HWND owner)
{
    // The mask keeps the index at 0 or 1.
    TMyListBox* list = PanelState[ActivePanel & 1].Controls.List;
    if (list == nullptr)
        return false;
    TForm* form = list->ParentForm();
    if (form == nullptr || form->Handle() != owner)
        return false;
    FocusActivePanel();
    return true;
}

}  // namespace

// ---- TPercentPanel ----

TPercentPanel::TPercentPanel(TComponent* owner) : TCustomPanel(owner)
{
    BevelOuter = TPanelBevel::bvLowered;
}

void TPercentPanel::SetPercent(int p)
{
    // An unchanged value is not painted again, which spares flicker in long runs. Values outside
    // the range are stored as the nearest end: 250 as 100, -5 as 0.
    if (p == percent_)
        return;
    percent_ = static_cast<WORD>(std::clamp(p, 0, 100));
    Repaint();
}

int TPercentPanel::FillWidth() const
{
    // One pixel on each side is left to the bevel. A bar 401 wide has 399 inside; at 50 percent
    // that is 199.5, rounded to 200.
    const int inner = Width() - 2;
    return static_cast<int>(std::nearbyint(inner * static_cast<double>(percent_) / 100.0));
}

void TPercentPanel::Paint()
{
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    if (BevelOuter != TPanelBevel::bvNone)
        Frame3D(c, r, clBtnShadow, clBtnHighlight, BevelWidth);
    // Always one pixel in, matching the width FillWidth works with.
    TRect inner = Rect(1, 1, Width() - 1, Height() - 1);
    const int fill = FillWidth();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clWindow;
    // The empty and the filled part meet at fill and do not overlap, so no pixel is painted in
    // both colours.
    c.FillRect(Rect(inner.left + fill, inner.top, inner.right, inner.bottom));
    c.Brush.Color = clHighlight;
    c.FillRect(Rect(inner.left, inner.top, inner.left + fill, inner.bottom));
    const std::string text = std::to_string(percent_) + " %";
    TRect tr = inner;
    tr.bottom -= 1;
    c.Brush.Style = TBrushStyle::bsClear;
    // The font comes before its colour, because assigning it replaces the colour too.
    c.Font = Font();
    c.Font.Color = clWindowText;
    c.DrawText(text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The text is drawn a second time in the highlight colour, clipped to the filled part. Where
    // the edge of the bar crosses a digit, each half of it stays readable.
    if (c.Painter() != nullptr && fill > 0) {
        c.Painter()->save();
        c.Painter()->setClipRect(inner.left, inner.top, fill, inner.bottom - inner.top);
        c.Font.Color = clHighlightText;
        c.DrawText(text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        c.Painter()->restore();
    }
}

// ---- TDLG2FILEACTIONMIN ----

TDLG2FILEACTIONMIN::TDLG2FILEACTIONMIN(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(455);
    SetClientHeight(169);
    SetCaption("Action");
    // The form sees Esc and Enter before the focused button does; FormKeyDown depends on it.
    KeyPreview = true;
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    Action = new TLabel(this);
    Action->Name = "Action";
    Action->SetParent(this);
    Action->SetBounds(4, 6, 441, 16);
    Action->SetAlignment(TAlignment::taCenter);
    // Shows an & in the text as it is instead of underlining the next letter. The text field below
    // needs the same for file names.
    Action->ShowAccelChar = false;
    TextField = new TLabel(this);
    TextField->Name = "TextField";
    TextField->SetParent(this);
    TextField->SetBounds(4, 25, 500, 30);
    TextField->ShowAccelChar = false;
    TextField->SetWordWrap(true);
    CancelButton = new TButton(this);
    CancelButton->Name = "CancelButton";
    CancelButton->SetParent(this);
    CancelButton->SetBounds(174, 116, 100, 23);
    CancelButton->Tag = 4002;
    CancelButton->SetCaption("&Cancel");
    CancelButton->SetDefault(true);
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
    SecondPercentBar = new TPercentPanel(this);
    SecondPercentBar->Name = "SecondPercentBar";
    SecondPercentBar->SetParent(this);
    SecondPercentBar->SetBounds(23, 88, 401, 23);
    PercentBar = new TPercentPanel(this);
    PercentBar->Name = "PercentBar";
    PercentBar->SetParent(this);
    PercentBar->SetBounds(23, 60, 401, 23);
    Translate1 = new TTranslate(this);
    FinishCreate();
}

void TDLG2FILEACTIONMIN::CreateParams(TCreateParams& params)
{
    tTovinForm::CreateParams(params);
    params.Caption = "Korvane";
    params.Style = 0x00CE0080;
    // Makes the owner the window's Win32 owner, which keeps the progress window above it.
    params.WndParent = ProgressOwnerWindow;
}

void TDLG2FILEACTIONMIN::FormCreate(TObject*)
{
    SetCaption(MainCaption());
    // Starts without a handler, so one can be installed only once the window has been made.
    OnCancelPressed = nullptr;
    CancelHandlerInstalled = 0;
}

// The stop is set before the handler runs, so the handler already sees it. The window stays open
// until the operation closes it.
void TDLG2FILEACTIONMIN::Abort()
{
    TakeStop();
    if (OnCancelPressed)
        OnCancelPressed(this);
}

void TDLG2FILEACTIONMIN::CancelButtonClick(TObject*)
{
    Abort();
}

void TDLG2FILEACTIONMIN::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    // After a stop the keys are left to the normal handling, and the cancel handler is not called
    // again from here.
    if (ProgressAbort != 0)
        return;
    // Tested before plain Esc, which would otherwise take the key and abort. The key is used up
    // even in layout 0, where the window has no minimize box.
    if (key == VK_ESCAPE && (shift & ssShift)) {
        if (BorderIcons() & biMinimize)
            PostMessage(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        key = 0;
    } else if (key == VK_ESCAPE) {
        Abort();
        key = 0;
    } else if (key == VK_RETURN && !IsIconic(MainWindow())) {
        Abort();
        key = 0;
    }
}

// A close request that reaches the form: allowed only after an abort.
void TDLG2FILEACTIONMIN::FormCloseQuery(TObject*, bool& canClose)
{
    // Read before TakeStop sets the flag: the first close request is refused and counts as a stop,
    // a later one is allowed. The other order would let the first request close the window under
    // the running operation.
    canClose = ProgressAbort != 0;
    TakeStop();
}

void TDLG2FILEACTIONMIN::ShowProgressPercent(int p)
{
    PercentBar->SetPercent(p);
    // Without a total or a file size there is no overall share to work out, and a zero total must
    // not reach the division.
    if (UsesSecondBar && CurrentFileSize != 0 && TotalBytes != 0) {
        // Bytes of the finished files plus the done part of this one, over the total. With 200
        // bytes before, a file of 400, a total of 1000 and p = 50: (20000 + 20000) / 1000 = 40.
        // Floating point keeps the products from overflowing with large byte counts.
        const long double q = (static_cast<long double>(BytesBefore) * 100 +
                               static_cast<long double>(p) * CurrentFileSize) / TotalBytes;
        // Cuts the fraction off, so 99.9 shows as 99 and the bar is not full too early.
        const int percent = static_cast<int>(q);
        if (percent != LastPercent2) {
            SecondPercentBar->SetPercent(percent);
            LastPercent2 = percent;
        }
    } else if (!UsesSecondBar && p != LastPercent2) {
        LastPercent2 = p;
    }
}

void TDLG2FILEACTIONMIN::ShowProgressPercent2(int p)
{
    if (CurrentProgressWindow != nullptr && p != LastPercent2 && p >= 0 && p <= 100) {
        SecondPercentBar->SetPercent(p);
        // With the owner minimized its title is the place where progress can be seen.
        // CloseCurrentProgressWindow puts the main caption back when it finds the program in the
        // background or minimized.
        if (OwnerWindow != 0 && IsIconic(OwnerWindow)) {
            std::string title = std::to_string(p) + " % - " + Action->Caption();
            title = kvwin::CutUtf8(title, 259);
            // An action text that ends in a colon loses it here: "40 % - Copying:" becomes "40 % -
            // Copying".
            if (!title.empty() && title.back() == ':')
                title.pop_back();
            SetWindowText(OwnerWindow, title.c_str());
        }
    }
    LastPercent2 = p;
}

// WParam is the command and LParam a plain number or a pointer, depending on it. Commands with a
// pointer must be sent, not posted: a posted one would be read after the caller's buffer is gone.
void TDLG2FILEACTIONMIN::WMCommand(TMessage& m)
{
    switch (m.WParam) {
    case PC_SETPERCENT: {
        auto* value = reinterpret_cast<std::int16_t*>(m.LParam);
        // The unsigned compare rejects negative values as well: -1 becomes 65535 and moves no bar.
        // The caller's variable is overwritten with the reply in any case, -1 for a stop and 0 for
        // going on.
        if (static_cast<std::uint16_t>(*value) <= 100)
            ShowProgressPercent(*value);
        *value = ProgressAbort ? -1 : 0;
        return;
    }
    case PC_SETPERCENT2:
        ShowProgressPercent2(static_cast<int>(m.LParam));
        return;
    case PC_SETTEXT:
        TextField->SetCaption(kvwin::CutUtf8(reinterpret_cast<LPCSTR>(m.LParam), 255));
        // Painted at once, since a busy operation may not return to the message loop for a while.
        TextField->Repaint();
        // The result tells ProgressSetText whether the user wants to stop.
        m.Result = ProgressAbort ? 1 : 0;
        return;
    case PC_SHOWACTION:
        // A window opened with showNow false appears with its first action text, and only then is
        // its owner disabled.
        if (!Visible()) {
            Show();
            Repaint();
            if (Layout != 4) {
                CancelButton->Show();
                CancelButton->Repaint();
            }
            Update();
            if (OwnerWindow != 0)
                EnableWindow(OwnerWindow, FALSE);
        }
        Action->SetCaption(kvwin::CutUtf8(reinterpret_cast<LPCSTR>(m.LParam), 255));
        Action->Repaint();
        return;
    case PC_SETTOTAL:
        TotalBytes = *reinterpret_cast<const std::int64_t*>(m.LParam);
        return;
    case PC_SETFILEBYTES: {
        // Percents posted for the previous file would move the bars backwards.
        MSG msg;
        while (PeekMessage(&msg, Handle(), WM_ASYNCPERCENT, WM_ASYNCPERCENT, PM_REMOVE)) {
        }
        const auto* v = reinterpret_cast<const std::int64_t*>(m.LParam);
        // The file position means nothing without a total, so PC_SETTOTAL has to come first. Zeros
        // here keep ShowProgressPercent from moving the second bar.
        if (TotalBytes > 0) {
            BytesBefore = v[0];
            CurrentFileSize = v[1];
        } else {
            BytesBefore = CurrentFileSize = 0;
        }
        return;
    }
    // Closes the top of the stack, whichever window got the message, so nested windows must be
    // closed in the reverse order of opening. This object may be deleted by the call; nothing
    // after it may touch a member.
    case SC_CLOSE:
        CloseCurrentProgressWindow();
        return;
    default:
        tTovinForm::WndProc(m);
    }
}

void TDLG2FILEACTIONMIN::WMSysCommand(TMessage& m)
{
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing.
    const WPARAM cmd = m.WParam & 0xFFF0;
    if (cmd == SC_MINIMIZE && WindowState() != TWindowState::wsMinimized) {
        // Minimizing the progress window minimizes the whole program; the work goes on.
        const HWND main = MainWindow();
        EnableWindow(main, TRUE);
        if (OwnerWindow != main)
            Hide();
        // The focus waits on the active panel's file list for the program's return.
        FocusActivePanel();
        SendMessage(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EnableWindow(main, TRUE);
        return;
    }
    // The close box asks the operation to stop instead of closing the window under it.
    if (cmd == SC_CLOSE) {
        Abort();
        return;
    }
    tTovinForm::WndProc(m);
}

void TDLG2FILEACTIONMIN::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_COMMAND: WMCommand(m); return;
    case WM_SYSCOMMAND: WMSysCommand(m); return;
    // The percent comes by value in LParam and nothing is answered, which is why this message can
    // be posted.
    case WM_ASYNCPERCENT: ShowProgressPercent(static_cast<int>(m.LParam)); return;
    default: tTovinForm::WndProc(m);
    }
}

// ---- opening and closing ----

HWND OpenProgressWindow(HWND owner, WORD layout, bool showNow)
{
    // The new operation starts without a stop left over from an earlier one.
    ClearProgressAbort();
    TForm* ownerForm = nullptr;
    if (owner == 0 || owner == MainWindow()) {
        ownerForm = Application->MainForm;
        owner = MainWindow();
    } else {
        ownerForm = FormOfHandle(owner);
    }
    // Set before the form is constructed, because CreateParams reads it.
    ProgressOwnerWindow = owner;
    auto* w = new TDLG2FILEACTIONMIN(ownerForm);
    Stack().push_back(w);
    SyncStackGlobals();
    w->OwnerWindow = owner;
    w->Layout = layout;
    w->SetBorderIcons(layout == 0 ? biSystemMenu : biSystemMenu | biMinimize);
    // The layouts with one bar move Cancel up into the place of the second bar: 60 + 23 = 83, so
    // the button's top is at 92 and the client height 92 + 23 + 9 = 124, if the controls keep
    // their designed sizes.
    const int barBottom = w->PercentBar->Top() + w->PercentBar->Height();
    switch (layout) {
    case 0:
    case 1:
        w->SecondPercentBar->Hide();
        w->CancelButton->SetTop(barBottom + 9);
        w->SetClientHeight(w->CancelButton->Top() + w->CancelButton->Height() + 9);
        break;
    case 2:
        // Lets ShowProgressPercent work out the second bar from the byte counts.
        w->UsesSecondBar = true;
        w->SetClientHeight(w->CancelButton->Top() + w->CancelButton->Height() + 9);
        break;
    case 3:
        w->SecondPercentBar->Hide();
        w->PercentBar->Hide();
        w->CancelButton->SetTop(w->TextField->Top() + w->TextField->Height() + 9);
        w->SetClientHeight(w->CancelButton->Top() + w->CancelButton->Height() + 9);
        break;
    default:
        w->SecondPercentBar->Hide();
        w->PercentBar->Hide();
        w->CancelButton->Hide();
        w->SetClientHeight(w->TextField->Top() + w->TextField->Height() + 23);
        break;
    }
    // The system menu belongs to the window, so the handle is needed before its entries can be
    // removed.
    const HWND h = w->Handle();
    const HMENU sys = GetSystemMenu(h, FALSE);
    DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND);
    if (layout == 0)
        DeleteMenu(sys, SC_MINIMIZE, MF_BYCOMMAND);
    LastProgressHandle = h;
    // Gives the bar the same margin on both sides: 2 * 23 + 401 = 447.
    w->SetClientWidth(2 * w->PercentBar->Left() + w->PercentBar->Width());
    if (TForm* main = Application->MainForm) {
        const int left = main->Left() + (main->Width() - w->Width()) / 2;
        // Puts the bottom edge at the middle of the main form: with top 100, height 600 and a
        // window 150 high, it runs from 250 to 400.
        const int top = main->Top() + main->Height() / 2 - w->Height();
        w->SetBounds(left, top, w->Width(), w->Height());
    }
    w->LastPercent2 = 0;
    w->TotalBytes = w->BytesBefore = w->CurrentFileSize = 0;
    ProgressActive = 1;
    // Otherwise the owner stays enabled until PC_SHOWACTION shows the window.
    if (showNow) {
        w->Show();
        w->BringToFront();
        w->Update();
        if (owner != 0)
            EnableWindow(owner, FALSE);
    }
    return h;
}

HWND OpenProgressWindowFor(HWND owner, WORD layout)
{
    return OpenProgressWindow(owner, layout, true);
}

HWND OpenFileProgress(bool minimizable)
{
    // Both layouts have one bar; layout 1 adds the minimize box.
    return OpenProgressWindow(0, minimizable ? 1 : 0, true);
}

HWND OpenBusyWindow(HWND owner, const char* title, const char* text)
{
    // Layout 4 has neither bars nor a Cancel button, only the text. The call makes the new window
    // current, so CurrentProgressWindow below is the one just opened.
    const HWND h = OpenProgressWindowFor(owner, 4);
    LastProgressHandle = h;
    TDLG2FILEACTIONMIN* w = CurrentProgressWindow;
    w->SetCaption(title ? title : "");
    w->TextField->SetAlignment(TAlignment::taCenter);
    w->TextField->SetCaption(text ? text : "");
    w->Show();
    w->BringToFront();
    return h;
}

int CloseProgressWindow(HWND& handle)
{
    if (handle == LastProgressHandle)
        ProgressActive = 0;
    // Sent, not posted, so the closing is done before the caller's handle is set to 0.
    SendMessage(handle, WM_COMMAND, SC_CLOSE, 0);
    handle = 0;
    return 0;
}

void FreeProgressWindow()
{
    ProgressActive = 0;
    if (CurrentProgressWindow == nullptr)
        return;
    // The focus goes back to the active panel's file list when the panels live in the owner,
    // else to the owner.
    const HWND owner = CurrentProgressWindow->OwnerWindow;
    // Deletes the window, which is why its owner was read beforehand.
    PopCurrent();
    if (owner != 0 && !FocusListOfOwner(owner))
        SetFocus(owner);
}

void CloseCurrentProgressWindow()
{
    if (CurrentProgressWindow == nullptr)
        return;
    PopCurrent();
    HWND m = MainWindow();
    if (m == 0)
        return;
    HWND active = GetActiveWindow();
    // Whether w is the owner itself or a window directly under it. No active window at all counts
    // as not owned.
    auto ownedBy = [](HWND w, HWND owner) { return w == owner || (w != 0 && GetParent(w) == owner); };
    // The active window may belong to a dialog of the main window, so the last active popup is
    // tried as well.
    if (!ownedBy(active, m)) {
        m = GetLastActivePopup(MainWindow());
    }
    if (ownedBy(active, m) && !IsIconic(MainWindow()))
        return;
    // The program is in the background or minimized: the only signals of the end.
    MessageBeep(0);
    MessageBeep(0);
    SetWindowText(m, MainCaption().c_str());
}

bool IsProgressWindowOpen()
{
    return CurrentProgressWindow != nullptr;
}

// ---- driving ----

bool ProgressSetText(HWND handle, const char* text)
{
    if (handle == 0)
        return false;
    // True when the user has asked to stop.
    return SendMessage(handle, WM_COMMAND, PC_SETTEXT, reinterpret_cast<LPARAM>(text)) != 0;
}

void ProgressSetAction(HWND handle, const char* text)
{
    if (handle != 0)
        SendMessage(handle, WM_COMMAND, PC_SHOWACTION, reinterpret_cast<LPARAM>(text));
}

bool ProgressSetPercent(HWND handle, int percent, bool synchronous)
{
    if (handle == 0)
        return false;
    // A posted percent brings no reply, so the result is false even after a stop; the caller has
    // to ask GetProgressAbort.
    if (!synchronous) {
        PostMessage(handle, WM_ASYNCPERCENT, 0, percent);
        return false;
    }
    // A 32-bit variable, sign-extended; the window writes its low half.
    std::int32_t value = percent;
    std::int16_t low = static_cast<std::int16_t>(value & 0xFFFF);
    SendMessage(handle, WM_COMMAND, PC_SETPERCENT, reinterpret_cast<LPARAM>(&low));
    value = static_cast<std::int32_t>((value & ~0xFFFF) | static_cast<std::uint16_t>(low));
    // For percent 40 the low half comes back as 0 or, after a stop, as 0xFFFF with the high half
    // still 0, which means true. A negative percent has a high half of 0xFFFF and gives false.
    return static_cast<std::int16_t>(value & 0xFFFF) == -1 && ((value >> 16) & 0xFFFF) == 0;
}

void ProgressSetPercent2(HWND handle, int percent)
{
    // The number travels in the message itself, so it can be posted without keeping a buffer
    // alive.
    if (handle != 0)
        PostMessage(handle, WM_COMMAND, PC_SETPERCENT2, percent);
}

void ProgressSetTotal(HWND handle, std::int64_t total)
{
    // The address of the parameter is good for the call, as SendMessage returns only after the
    // window has read it.
    if (handle != 0)
        SendMessage(handle, WM_COMMAND, PC_SETTOTAL, reinterpret_cast<LPARAM>(&total));
}

void ProgressSetFileBytes(HWND handle, std::int64_t bytesBefore, std::int64_t fileSize)
{
    // The window reads the pair in this order: the bytes before the file, then its size.
    std::int64_t v[2] = {bytesBefore, fileSize};
    if (handle != 0)
        SendMessage(handle, WM_COMMAND, PC_SETFILEBYTES, reinterpret_cast<LPARAM>(v));
}

// One flag serves all windows, so the handle is not looked at.
bool IsProgressAborted(HWND) { return ProgressAbort != 0; }
bool GetProgressAbort() { return ProgressAbort != 0; }
void ClearProgressAbort()
{
    ProgressAbort = 0;
    StopTakenByWindow = false;
}

void ProgressSetCancelHandler(TCancelPressedEvent handler)
{
    // The handler belongs to the current window only: with none open it is dropped, and a window
    // opened later starts without one.
    if (CurrentProgressWindow != nullptr) {
        CurrentProgressWindow->OnCancelPressed = std::move(handler);
        CurrentProgressWindow->CancelHandlerInstalled = 1;
    }
}

bool ProgressHasCancelHandler()
{
    // Tells whether a handler was installed on the current window, even if an empty one was
    // passed.
    return CurrentProgressWindow != nullptr && CurrentProgressWindow->CancelHandlerInstalled != 0;
}
