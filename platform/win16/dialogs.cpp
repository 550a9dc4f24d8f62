/*
 * Runs Windows-style dialogs from registered templates on Qt widgets. BuildDialog looks a template
 * up by name, creates a TemplateDialog with its controls, gives each of them a window handle and
 * records the dialog in the shared Dialogs() map. Keys, the close button and push buttons all turn
 * into WM_COMMAND messages, which DialogProc offers to the program's procedure first.
 * DialogBoxParam then runs Qt's modal loop until EndDialog, while CreateDialog shows the dialog
 * and returns. Templates must be registered before either is called, and ForgetDialog is the one
 * place that takes a dialog out of the map.
 */
#include "platform/win16/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/keystate.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

// ---- Types --------------------------------------------------------------------------------

namespace {

using kvwin::DialogItemKind;

class TemplateDialog;

// The state of one dialog: its procedure, controls and result.
struct DialogState {
    // The program's procedure; with none, DialogProc goes straight to its default handling.
    DLGPROC proc = nullptr;
    // Becomes null by itself if Qt deletes the widget first, so users test it before each use.
    QPointer<TemplateDialog> widget;
    // Control handles by template id; when two items share an id, the later one is found.
    std::map<int, HWND> controls;
    // The command Enter sends; IDOK stands unless the template has a DefPushButton, whose id
    // replaces it.
    int defaultId = IDOK;
    bool modal = false;
    // Set by EndDialog, so that DialogBoxParam does not enter the loop for a dialog already ended
    // in WM_INITDIALOG.
    bool ended = false;
    int result = 0;
};

// Templates by upper-cased name. The map is created on first use, so registration from another
// file's static initialiser does not depend on initialisation order.
std::map<std::string, const kvwin::DialogTemplate*>& Templates()
{
    static std::map<std::string, const kvwin::DialogTemplate*> templates;
    return templates;
}

// The live dialogs by handle. A std::map keeps references to its entries valid while other dialogs
// are added, as happens when one dialog opens another.
std::map<HWND, DialogState>& Dialogs()
{
    static std::map<HWND, DialogState> dialogs;
    return dialogs;
}

// The id fills the whole WPARAM; control is 0 when the command comes from a key or the close
// button and not from a control.
void SendCommand(HWND dialog, int id, HWND control)
{
    SendMessage(dialog, WM_COMMAND, WPARAM(id), LPARAM(control));
}

// The Qt face of a dialog: its keys and its close button become the dialog's commands.
class TemplateDialog : public QDialog {
public:
    explicit TemplateDialog(QWidget* parent) : QDialog(parent) {}
    HWND handle = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // QDialog's own Escape handling would reject the dialog at once; sending IDCANCEL leaves
        // the decision to the procedure.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            SendCommand(handle, IDCANCEL, 0);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A focused push button takes Enter itself; otherwise the default button's id.
            event->accept();
            auto* button = qobject_cast<QPushButton*>(focusWidget());
            const auto it = Dialogs().find(handle);
            if (button != nullptr)
                button->click();
            else if (it != Dialogs().end())
                SendCommand(handle, it->second.defaultId, 0);
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // The window stays open until the procedure answers IDCANCEL, usually with EndDialog;
        // accepting the event would hide it behind the procedure's back.
        event->ignore();
        SendCommand(handle, IDCANCEL, 0);
    }
};

// ---- File-local helpers -------------------------------------------------------------------

QRect DialogRect(int x, int y, int cx, int cy)
{
    // Template coordinates are quarters of the base width and eighths of the base height. With
    // base units of 8 by 16, x = 10 gives 10 * 8 / 4 = 20 pixels and y = 10 gives 10 * 16 / 8 =
    // 20; fractions are dropped.
    const DWORD base = GetDialogBaseUnits();
    const int bx = LOWORD(base), by = HIWORD(base);
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
}

// The procedure of a control: its text and its kind's messages on the Qt widget.
LRESULT ControlProc(QWidget* w, DialogItemKind kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The static casts rely on kind being the one MakeControl built w from; for other kinds the
    // pointers stay null and the cases below test them.
    auto* list = kind == DialogItemKind::ListBox ? static_cast<QListWidget*>(w) : nullptr;
    auto* edit = kind == DialogItemKind::Edit ? static_cast<QLineEdit*>(w) : nullptr;
    auto* check = kind == DialogItemKind::CheckBox ? static_cast<QCheckBox*>(w) : nullptr;
    switch (message) {
    case WM_SETTEXT: {
        const QString text = QString::fromUtf8(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        if (edit) edit->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
        // The text is also kept with the handle, because WM_GETTEXT reads it from there for
        // everything but an edit field.
        SetWindowText(hwnd, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    }
    case WM_GETTEXT: {
        // An edit field is asked directly, since the user may have typed since the last
        // WM_SETTEXT.
        std::string text = edit ? edit->text().toStdString() : std::string();
        if (!edit) {
            char buffer[1024] = "";
            GetWindowText(hwnd, buffer, sizeof buffer);
            text = buffer;
        }
        if (wParam == 0 || lParam == 0)
            return 0;
        // wParam counts the closing zero: "Hello" into a buffer of 4 copies "Hel", adds the zero
        // and returns 3. The zero size was turned away above, so the subtraction cannot wrap.
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return LRESULT(n);
    }
    case EM_LIMITTEXT:
        // A limit of 0 means no limit of the program's own; 32767 is QLineEdit's default maximum.
        if (edit) edit->setMaxLength(wParam == 0 ? 32767 : int(wParam));
        return 0;
    case BM_GETCHECK:
        return check && check->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (check) check->setChecked(wParam == BST_CHECKED);
        return 0;
    case LB_ADDSTRING:
        if (!list) return LB_ERR;
        list->addItem(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
        return list->count() - 1;
    case LB_RESETCONTENT:
        if (list) list->clear();
        return 0;
    case LB_SETCURSEL:
        if (!list) return LB_ERR;
        // The 16-bit cast turns 0xFFFF into -1, which leaves no row current, and currentRow() then
        // returns -1.
        list->setCurrentRow(int(std::int16_t(wParam)));
        return list->currentRow();
    case LB_GETCURSEL:
        // Qt can have a current item that is not selected; that counts as no selection here.
        return list && list->currentItem() != nullptr && list->currentItem()->isSelected() ? list->currentRow() : LB_ERR;
    case LB_GETCOUNT:
        return list ? list->count() : LB_ERR;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

QWidget* MakeControl(const kvwin::DialogItem& item, QWidget* parent)
{
    const QString text = QString::fromUtf8(item.text != nullptr ? item.text : "");
    QWidget* w = nullptr;
    switch (item.kind) {
    case DialogItemKind::Static:
    case DialogItemKind::CenteredStatic: {
        auto* label = new QLabel(text, parent);
        label->setWordWrap(true);
        label->setAlignment(item.kind == DialogItemKind::CenteredStatic ? Qt::AlignHCenter | Qt::AlignTop
                                                                        : Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
    }
    case DialogItemKind::Edit: w = new QLineEdit(text, parent); break;
    case DialogItemKind::ListBox: w = new QListWidget(parent); break;
    case DialogItemKind::PushButton:
    case DialogItemKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Qt would then move
        // the default to whichever has the focus.
        button->setAutoDefault(false);
        button->setDefault(item.kind == DialogItemKind::DefPushButton);
        w = button;
        break;
    }
    case DialogItemKind::CheckBox: w = new QCheckBox(text, parent); break;
    case DialogItemKind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        w = frame;
        break;
    }
    }
    w->setGeometry(DialogRect(item.x, item.y, item.cx, item.cy));
    return w;
}

// The program's procedure sees each message first, and a nonzero answer ends the handling with
// TRUE. A handle not in Dialogs(), such as one ForgetDialog is destroying, gets only the default
// handling.
LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto it = Dialogs().find(hwnd);
    if (it == Dialogs().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    const DLGPROC proc = it->second.proc;
    if (proc != nullptr && proc(hwnd, message, wParam, lParam))
        return TRUE;
    if (message == WM_SETTEXT && !it->second.widget.isNull())
        it->second.widget->setWindowTitle(QString::fromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""));
    // WM_CLOSE stops here because the default handling of Windows destroys the window, while a
    // dialog is to end through EndDialog.
    return message == WM_CLOSE ? 0 : DefWindowProc(hwnd, message, wParam, lParam);
}

// Builds the dialog and its controls; 0 for an unknown template.
HWND BuildDialog(LPCSTR templateName, HWND owner, DLGPROC proc, bool modal)
{
    const auto t = Templates().find(kvwin::UpperText(templateName != nullptr ? templateName : ""));
    if (t == Templates().end() || QApplication::instance() == nullptr)
        return 0;
    const kvwin::DialogTemplate& dt = *t->second;
    // The owner is disabled while a modal dialog runs, and a disabled Qt widget disables the
    // widgets below it: the dialog is a window of its own, placed over its owner.
    auto* dialog = new TemplateDialog(nullptr);
    if (QWidget* ownerWidget = owner != 0 ? kvwin::WidgetOf(owner) : nullptr) {
        // Centres the dialog on its owner: an owner centred at x = 500 and a dialog 300 wide give
        // a left edge of 350.
        const QRect o = ownerWidget->frameGeometry();
        const QSize size = DialogRect(0, 0, dt.cx, dt.cy).size();
        dialog->move(o.center().x() - size.width() / 2, o.center().y() - size.height() / 2);
    }
    dialog->setWindowTitle(QString::fromUtf8(dt.caption != nullptr ? dt.caption : ""));
    dialog->setFixedSize(DialogRect(0, 0, dt.cx, dt.cy).size());
    dialog->setModal(modal);
    const HWND hwnd = kvwin::CreateHandle(dt.name, dt.caption, &DialogProc, owner, dialog);
    dialog->handle = hwnd;
    // The entry is made before the controls, and the reference stays good while they are added.
    DialogState& state = Dialogs()[hwnd];
    state.proc = proc;
    state.widget = dialog;
    state.modal = modal;
    for (int i = 0; i < dt.itemCount; ++i) {
        const kvwin::DialogItem& item = dt.items[i];
        QWidget* w = MakeControl(item, dialog);
        const DialogItemKind kind = item.kind;
        const HWND control = kvwin::CreateHandle(
            "DLGITEM", item.text, [w, kind](HWND h, UINT m, WPARAM wp, LPARAM lp) { return ControlProc(w, kind, h, m, wp, lp); },
            hwnd, w);
        SetWindowLong(control, GWL_ID, item.id);
        state.controls[item.id] = control;
        if (item.kind == DialogItemKind::DefPushButton)
            state.defaultId = item.id;
        // Only push buttons send commands; a QCheckBox is no QPushButton, so the program reads its
        // state with IsDlgButtonChecked. The handler captures handles and the id by value, never
        // the DialogState, which may be gone by then.
        if (auto* button = qobject_cast<QPushButton*>(w))
            QObject::connect(button, &QPushButton::clicked, [hwnd, id = item.id, control] { SendCommand(hwnd, id, control); });
    }
    return hwnd;
}

// The entry goes first, so a nested call during DestroyWindow returns early and the procedure gets
// no more messages. The QPointer copy turns null if the widget is deleted on the way, which makes
// the final delete harmless.
void ForgetDialog(HWND hwnd)
{
    const auto it = Dialogs().find(hwnd);
    if (it == Dialogs().end())
        return;
    QPointer<TemplateDialog> widget = it->second.widget;
    Dialogs().erase(it);
    DestroyWindow(hwnd);
    delete widget.data();
}

void ResetDialogs()
{
    // The handles are collected first because ForgetDialog erases from the map being walked.
    // Registered templates survive a reset.
    std::vector<HWND> open;
    for (const auto& [h, s] : Dialogs())
        open.push_back(h);
    for (HWND h : open)
        ForgetDialog(h);
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Platform, &ResetDialogs);

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

namespace kvwin {

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate)
{
    // Only the address is stored, so the template must outlive every use; registering the same
    // name again, in any ASCII case, replaces it.
    Templates()[kvwin::UpperText(dialogTemplate.name)] = &dialogTemplate;
}

}  // namespace kvwin

// DialogBoxParam: the owner is disabled while the dialog runs, as Windows does; the dialog's own
// loop is Qt's modal loop, in which posted messages of the program keep flowing.
int DialogBoxParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const HWND hwnd = BuildDialog(templateName, owner, proc, true);
    if (hwnd == 0)
        return -1;
    // Declared before the owner is disabled, so that the activation goes back after it is enabled.
    const kvwin::ModalActivationKeeper keeper(owner);
    // An owner that was already disabled, for instance by an outer dialog, is left disabled
    // afterwards.
    const bool ownerEnabled = owner != 0 && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    SendMessage(hwnd, WM_INITDIALOG, 0, param);
    DialogState& state = Dialogs()[hwnd];
    QPointer<TemplateDialog> widget = state.widget;
    if (!state.ended && !widget.isNull())
        widget->exec();
    // The result is looked up again, as the dialog may have been forgotten while the loop ran; it
    // then counts as 0.
    const int result = Dialogs().count(hwnd) ? Dialogs()[hwnd].result : 0;
    ForgetDialog(hwnd);
    if (ownerEnabled)
        EnableWindow(owner, TRUE);
    return result;
}

HWND CreateDialog(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    const HWND hwnd = BuildDialog(templateName, owner, proc, false);
    if (hwnd == 0)
        return 0;
    SendMessage(hwnd, WM_INITDIALOG, 0, 0);
    // The procedure may have ended the dialog in WM_INITDIALOG, which deletes a modeless one at
    // once.
    if (Dialogs().count(hwnd) && !Dialogs()[hwnd].widget.isNull())
        Dialogs()[hwnd].widget->show();
    return hwnd;
}

HWND GetDlgItem(HWND dialog, int id)
{
    const auto it = Dialogs().find(dialog);
    if (it == Dialogs().end())
        return 0;
    const auto c = it->second.controls.find(id);
    return c == it->second.controls.end() ? 0 : c->second;
}

// A missing control answers 0, which a caller cannot tell from a control's own 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND control = GetDlgItem(dialog, id);
    return control != 0 ? SendMessage(control, message, wParam, lParam) : 0;
}

BOOL EndDialog(HWND dialog, int result)
{
    const auto it = Dialogs().find(dialog);
    if (it == Dialogs().end())
        return FALSE;
    // A modeless dialog is deleted here. A modal one is only marked and its loop stopped, because
    // DialogBoxParam still has to read the result before it forgets the dialog.
    if (!it->second.modal) {
        ForgetDialog(dialog);
        return TRUE;
    }
    it->second.ended = true;
    it->second.result = result;
    if (!it->second.widget.isNull())
        it->second.widget->done(result);
    return TRUE;
}

BOOL IsDialogMessage(HWND dialog, MSG* message)
{
    if (message == nullptr || Dialogs().count(dialog) == 0)
        return FALSE;
    // Climbs from the message's window through its parents, so messages for the controls count as
    // the dialog's own.
    HWND target = message->hwnd;
    while (target != 0 && target != dialog)
        target = GetParent(target);
    if (target != dialog)
        return FALSE;
    if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
        SendCommand(dialog, IDCANCEL, 0);
        return TRUE;
    }
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
        SendCommand(dialog, Dialogs()[dialog].defaultId, 0);
        return TRUE;
    }
    // TRUE tells the caller's message loop that the message is dealt with and must not be
    // dispatched again.
    DispatchMessage(message);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    // BM_SETCHECK answers 0 on success, the same as a missing control, hence the second test.
    return SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0) == 0 && GetDlgItem(dialog, id) != 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    return BOOL(SendDlgItemMessage(dialog, id, WM_SETTEXT, 0, LPARAM(text)));
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    // size includes the closing zero; for a missing control the result is 0 and the buffer is left
    // untouched.
    return UINT(SendDlgItemMessage(dialog, id, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}
