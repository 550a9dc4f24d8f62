/*
 * Shows the progress of an installation in a modeless dialog and collects the user's wish to stop.
 * One shared state holds the window, its owner, the bars and the byte counts. Opening resets that
 * state, so the total and the parts must be set afterwards. A percentage for the current part
 * moves the first bar and, through the part's share of the total, the second. Cancelling only
 * raises a flag, which the working loops have to poll. When no dialog can be created, a plain
 * window takes its place and answers the same messages.
 */
#include "install/setupprogress.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <QWidget>

#include <cmath>
#include <cstdint>

#include "platform/host/globalreset.h"
#include "install/setupdialogs.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

// ---- Types --------------------------------------------------------------------------------

namespace {

// One dialog at a time: OpenProgressDialog closes an open one and starts from a fresh state.
struct ProgressState {
    HWND window = 0;
    HWND owner = 0;
    QProgressBar* first = nullptr;
    QProgressBar* second = nullptr;
    // The last values given to the bars, kept so that an unchanged percentage is not painted
    // again.
    int firstValue = 0, secondValue = 0;
    // Bytes. While either is zero, the second bar is not derived from the first.
    DWORD total = 0, partSize = 0;
    int partBase = 0;
    bool cancelled = false;
    bool open = false;
};

// Kept outside ProgressState because each opening resets that state, which would lose the hook.
void (*g_openedHook)(HWND) = nullptr;

ProgressState& Progress()
{
    static ProgressState state;
    return state;
}

// Closing comes before the state is cleared, since ProgressClose needs the owner and the window
// from it.
void ResetProgress()
{
    g_openedHook = nullptr;
    if (Progress().open)
        ProgressClose();
    Progress() = ProgressState();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetProgress);

// ---- File-local helpers -------------------------------------------------------------------

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The value is remembered unclamped and even without a bar; only the widget is held to 0 to 100.
void PaintBar(QProgressBar* bar, int& last, int percent)
{
    last = percent;
    if (bar != nullptr)
        bar->setValue(std::clamp(percent, 0, 100));
}

// A bar inside the frame control of the template.
QProgressBar* BarIn(HWND dialog, int id)
{
    QWidget* frame = kvwin::WidgetOf(GetDlgItem(dialog, id));
    if (frame == nullptr)
        return nullptr;
    // The frame is the bar's parent, so Qt deletes the bar together with the dialog.
    auto* bar = new QProgressBar(frame);
    bar->setGeometry(frame->rect().adjusted(1, 1, -1, -1));
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: rgb(255, 0, 0); }"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setFormat(QStringLiteral("%p %"));   // "100 %": the percent, a blank, the sign
    bar->setValue(0);
    bar->show();
    return bar;
}

BOOL ProgressDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        char caption[260] = "";
        if (Progress().owner != 0)
            GetWindowText(Progress().owner, caption, sizeof caption);
        SetWindowText(hwnd, caption);
        if (QWidget* w = kvwin::WidgetOf(hwnd))
            w->setWindowTitle(QString::fromUtf8(caption));
        return TRUE;
    }
    // Passed on so that the dialog and the faceless window behave alike. TRUE only says that the
    // message was handled; the answer to a percent message travels in the word lParam points to.
    if (message == WM_COMMAND && (LOWORD(wParam) == SetupPercentCommand || wParam == 2)) {
        ProgressProc(hwnd, message, wParam, lParam);
        return TRUE;
    }
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
        // The setup window goes to the task bar in the dialog's stead; the dialog stays.
        if (const HWND owner = Progress().owner; owner != 0) {
            EnableWindow(owner, TRUE);
            ShowWindow(owner, SW_MINIMIZE);
        }
        return TRUE;
    }
    return FALSE;
}

// The desktop's minimise of the dialog's frame, given to the dialog as the system command
// Windows sends for it (the frame itself is opened again at once).
class MinimizeAsSysCommand : public QObject {
public:
    // The dialog is the parent and deletes this object, so it is created with new and kept
    // nowhere.
    MinimizeAsSysCommand(QWidget* dialog, HWND hwnd) : QObject(dialog), hwnd_(hwnd) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && dialog != nullptr && dialog->isMinimized()) {
            // Clearing the minimised state first means that the state change this causes finds the
            // dialog no longer minimised and sends no second command.
            dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
            SendMessage(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        return false;
    }

private:
    HWND hwnd_;
};

// Centred horizontally over the owner, with its bottom edge at the owner's vertical middle.
void PlaceOverOwner(HWND dialog, HWND owner)
{
    QWidget* d = kvwin::WidgetOf(dialog);
    QWidget* o = owner != 0 ? kvwin::WidgetOf(owner) : nullptr;
    if (d == nullptr || o == nullptr)
        return;
    // An owner at top 100 with height 400 and a dialog 150 high give 100 + 200 - 150 = 150, so the
    // dialog ends at 300.
    const QRect frame = o->window()->frameGeometry(), own = d->frameGeometry();
    d->move(frame.left() + (frame.width() - own.width()) / 2, frame.top() + frame.height() / 2 - own.height());
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == SetupPercentCommand && lParam != 0) {
        // The word carries the percentage in and the answer out. A value outside 0 to 100 moves no
        // bar and only asks for the cancel flag.
        auto* word = reinterpret_cast<std::int16_t*>(lParam);
        if (*word >= 0 && *word <= 100)
            SetupProgressSetPercent(*word);
        *word = Progress().cancelled ? -1 : 0;
        return 0;
    }
    if (message == WM_COMMAND && wParam == 2) {
        SetupProgressCancel();
        return 0;
    }
    // Esc is 27 and Enter 13; Enter does not cancel while the owner is minimised.
    if (message == WM_KEYDOWN && (wParam == 27 || (wParam == 13 && !IsIconic(Progress().owner)))) {
        SetupProgressCancel();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

HWND OpenProgressDialog(HWND owner)
{
    ProgressState& p = Progress();
    if (p.open)
        ProgressClose();
    p = ProgressState();
    // Set before CreateDialog, because WM_INITDIALOG copies the owner's caption.
    p.owner = owner;
    RegisterSetupDialogs();
    p.window = CreateDialog(0, "DLG2FILEACTIONMIN", owner, &ProgressDialogProc);
    if (p.window != 0) {
        p.first = BarIn(p.window, IdProgressBar1);
        p.second = BarIn(p.window, IdProgressBar2);
        PlaceOverOwner(p.window, owner);
        if (QWidget* w = kvwin::WidgetOf(p.window)) {
            new MinimizeAsSysCommand(w, p.window);
            w->activateWindow();
        }
    } else {
        // Without a screen the dialog is a window without a face, which still answers the
        // engines' percent messages.
        p.window = kvwin::CreateHandle("DLG2FILEACTIONMIN", "Action", &ProgressProc, owner);
    }
    if (owner != 0)
        EnableWindow(owner, FALSE);
    // Set before the hook runs, so that a hook calling ProgressClose finds a dialog to close.
    p.open = true;
    if (g_openedHook != nullptr)
        g_openedHook(p.window);
    return p.window;
}

void ProgressClose()
{
    ProgressState& p = Progress();
    if (!p.open)
        return;
    // Cleared first, so a call arriving during the closing returns at once. The owner is enabled
    // before the window goes, since Windows would otherwise activate some other window.
    p.open = false;
    if (p.owner != 0)
        EnableWindow(p.owner, TRUE);
    // The user who looked away hears that the work is done.
    if (p.owner != 0 && (GetActiveWindow() != p.owner || IsIconic(p.owner))) {
        MessageBeep(0);
        MessageBeep(0);
    }
    // The state forgets the window and bars before they are destroyed, so a late percentage cannot
    // reach a deleted bar.
    const HWND window = p.window;
    p.window = 0;
    p.first = p.second = nullptr;
    if (window != 0 && !EndDialog(window, 0))
        DestroyWindow(window);
}

void SetProgressOpenedHookForTests(void (*hook)(HWND)) { g_openedHook = hook; }

HWND SetupProgressWindow() { return Progress().window; }

void SetupProgressSetTotal(DWORD total) { Progress().total = total; }

void SetupProgressBeginPart(DWORD done, DWORD partSize)
{
    ProgressState& p = Progress();
    if (p.total == 0) {
        p.partBase = 0;
        p.partSize = 0;
        return;
    }
    // The last part starts one higher to make up for the fractions cut off. With a total of 3, a
    // last part of 1 starts at 66, raised to 67, and ends at 67 + 33 = 100 instead of 99. The sum
    // is taken in 64 bits so that it cannot wrap.
    p.partBase = int(double(done) * 100.0 / double(p.total));
    p.partSize = partSize;
    if (std::uint64_t(done) + partSize == p.total && p.partBase < 100)
        ++p.partBase;
}

void SetupProgressSetPercent(int percent)
{
    ProgressState& p = Progress();
    if (percent != p.firstValue || percent == 0 || percent == 100)
        PaintBar(p.first, p.firstValue, percent);
    if (p.partSize == 0 || p.total == 0)
        return;
    int second;
    // A part of 500000 in a total of 2000000 with base 25 gives 12 + 25 = 37 at 50 percent. Both
    // branches cut the fraction.
    if (p.partSize <= 10000000)
        second = int(std::int64_t(p.partSize) * percent / std::int64_t(p.total)) + p.partBase;
    else
        second = int(double(p.partSize) * percent / double(p.total)) + p.partBase;
    SetupProgressSetSecond(second);
}

void SetupProgressSetSecond(int percent)
{
    ProgressState& p = Progress();
    if (percent != p.secondValue || percent == 0 || percent == 100)
        PaintBar(p.second, p.secondValue, percent);
    p.secondValue = percent;
}

void SetupProgressSetAction(const std::string& text)
{
    SetDlgItemText(Progress().window, IdProgressAction, text.c_str());
}

void SetupProgressSetFile(const std::string& text)
{
    SetDlgItemText(Progress().window, IdProgressFile, text.c_str());
}

bool SetupProgressCancelled() { return Progress().cancelled; }
void SetupProgressCancel() { Progress().cancelled = true; }
