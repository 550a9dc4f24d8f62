// Forms, the application object and the screen.
#include "platform/win16/screensize.h"
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>

#include "platform/vcl/bridge.h"
#include "platform/vcl/dlgscale.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "platform/win16/winhelp.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

TApplication theApplication;
TScreen theScreen;

struct InitGlobals {
    InitGlobals()
    {
        Application = &theApplication;
        Screen = &theScreen;
    }
} initGlobals;

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QWidget>())
{
    Widget()->setWindowFlag(Qt::Window, true);
    Widget()->setFocusPolicy(Qt::NoFocus);
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    TControl::SetVisible(false);
    Screen->forms.push_back(this);
    ApplyWindowFlags();
}

TForm::~TForm()
{
    destroying_ = true;
    if (OnDestroy)
        OnDestroy(this);
    if (Widget()->isVisible())
        PassOnActivation();
    auto& f = Screen->forms;
    f.erase(std::remove(f.begin(), f.end(), this), f.end());
    if (Application->MainForm == this)
        Application->MainForm = nullptr;
}

void TForm::FinishCreate()
{
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
    Loaded();
    // As a form loaded from its resource: scaled to the font its components gave it, before its
    // own code places anything or a stored placement applies.
    if (FollowsFont() && !scaledToFont_) {
        vcl::ScaleFormToFont(*this);
        scaledToFont_ = true;
    }
    if (OnCreate)
        OnCreate(this);
}

void TForm::CreateParams(TCreateParams& params)
{
    params.Caption = Caption();
    params.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (auto* o = dynamic_cast<TWinControl*>(Owner()); o != nullptr)
        params.WndParent = o->Handle();
}

void TForm::SetCaption(const std::string& text)
{
    TControl::SetCaption(text);
    Widget()->setWindowTitle(QString::fromStdString(text));
    if (HandleAllocated())
        SetWindowText(Handle(), text.c_str());
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    Widget()->move(left, top);
    Widget()->resize(std::max(0, width - 2 * FormFrameX), std::max(0, height - FormCaptionY - FormFrameX));
    KeepShownOnScreen();
}

int TForm::ClientWidth() const { return Widget()->width(); }
int TForm::ClientHeight() const { return Widget()->height(); }
void TForm::SetClientWidth(int v)
{
    Widget()->resize(v, Widget()->height());
    KeepShownOnScreen();
}
void TForm::SetClientHeight(int v)
{
    Widget()->resize(Widget()->width(), v);
    KeepShownOnScreen();
}

// A dialog that grows while it is up stays within the screen, as it opened.
void TForm::KeepShownOnScreen()
{
    if (Widget()->isVisible() && FollowsFont() && WindowState() == TWindowState::wsNormal)
        KeepOnScreen();
}

void TForm::SetBorderStyle(TFormBorderStyle s)
{
    borderStyle_ = s;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    QWidget* w = Widget();
    const bool wasVisible = w->isVisible();
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) {
        f |= Qt::WindowSystemMenuHint;
        if (!HandleAllocated() || !vcl::SystemMenuGrayed(Handle(), SC_CLOSE))
            f |= Qt::WindowCloseButtonHint;
    }
    const bool menuMin = !HandleAllocated() || vcl::SystemMenuHas(Handle(), SC_MINIMIZE);
    const bool menuMax = !HandleAllocated() || vcl::SystemMenuHas(Handle(), SC_MAXIMIZE);
    if ((borderIcons_ & biMinimize) && menuMin)
        f |= Qt::WindowMinimizeButtonHint;
    if ((borderIcons_ & biMaximize) && menuMax && borderStyle_ == TFormBorderStyle::bsSizeable)
        f |= Qt::WindowMaximizeButtonHint;
    if (borderStyle_ == TFormBorderStyle::bsNone)
        f = Qt::Window | Qt::FramelessWindowHint;
    w->setWindowFlags(f);
    if (wasVisible)
        w->show();
}

void TForm::SetActiveControl(TWinControl* c)
{
    activeControl_ = c;
    if (c != nullptr && Widget()->isVisible() && c->Widget()->focusPolicy() != Qt::NoFocus)
        c->Widget()->setFocus(Qt::OtherFocusReason);
}

// An activated form focuses its active control when nothing inside it has the focus (a form that
// was disabled while a dialog ran lost it), as the class library's form does on WM_ACTIVATE. The
// control is the same as before, so it gets no OnEnter.
void TForm::RestoreFocus()
{
    if (Widget()->focusWidget() != nullptr || activeControl_ == nullptr)
        return;
    std::vector<TWinControl*> mine;
    GetTabOrderList(mine);
    if (std::find(mine.begin(), mine.end(), activeControl_) == mine.end() || !activeControl_->CanFocus())
        return;
    activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
}

TWindowState TForm::WindowState() const
{
    if (Widget()->isMinimized())
        return TWindowState::wsMinimized;
    if (Widget()->isMaximized())
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState s)
{
    switch (s) {
    case TWindowState::wsMinimized: Widget()->showMinimized(); break;
    case TWindowState::wsMaximized: Widget()->showMaximized(); break;
    default: Widget()->showNormal(); break;
    }
}

void TForm::SetVisible(bool visible)
{
    if (visible && !Widget()->isVisible()) {
        Handle();
        // Laid out before it is placed: a centred dialog is centred as large as it opens.
        LayOutForFont();
        if (Position == TPosition::poScreenCenter)
            SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(),
                      Height());
        else if (Application->MainForm != this && !Widget()->testAttribute(Qt::WA_Moved))
            PlaceOverOwner();
        if (Application->MainForm != this)
            KeepOnScreen();
        TControl::SetVisible(true);
        FocusFirstControl();
    } else if (!visible && Widget()->isVisible()) {
        TControl::SetVisible(false);
    } else {
        // A dialog its window showed first (a stored placement shows it) is a form only now: it
        // gives its first control the focus as one shown as a form does, its edit's text selected.
        const bool shownByWindow = visible && !Visible();
        TControl::SetVisible(visible);
        if (shownByWindow)
            FocusFirstControl();
    }
}

// The control a form opens with takes the focus: its active control, else (a dialog) the first
// control that takes the tab, as the class library's form activates. A dialog (a window with a
// caption other than the main form) gives it as the dialog manager gives the first control: an
// edit has its whole text selected, so that what the user types replaces the remembered text
// instead of being added to it.
void TForm::FocusFirstControl()
{
    if (Application->MainForm == this || borderStyle_ == TFormBorderStyle::bsNone) {
        if (activeControl_ != nullptr && activeControl_->CanFocus())
            activeControl_->Widget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    TWinControl* first = activeControl_ != nullptr ? activeControl_ : FindNextControl(nullptr, true, true, false);
    if (first != nullptr && first->CanFocus())
        vcl::SetFocusByKey(first);
}

bool TForm::FollowsFont() const
{
    return LayoutFollowsFont && Application->MainForm != this;
}

// A form is scaled to its font once (when it was not made as a loaded form, at its first show) and
// its texts get their room at every show.
void TForm::LayOutForFont()
{
    if (!FollowsFont())
        return;
    if (!scaledToFont_)
        vcl::ScaleFormToFont(*this);
    scaledToFont_ = true;
    vcl::FitTextsToControls(*this);
}

// A form that placed itself nowhere opens centred over the window that owns it (on the screen
// when it has none), as a dialog does, never where the desktop happens to put it.
void TForm::PlaceOverOwner()
{
    const QWidget* owner =
        Widget()->parentWidget() != nullptr ? Widget()->parentWidget()->window() : nullptr;
    if (owner == nullptr || !owner->isVisible()) {
        Widget()->move((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2);
        return;
    }
    const QRect frame = owner->frameGeometry();
    Widget()->move(frame.x() + (frame.width() - Width()) / 2,
                   frame.y() + (frame.height() - Height()) / 2);
}

namespace {

// The frame around a top-level window's client area: the forms' fixed metrics, or the desktop's
// where its title bar or borders are larger (known once the window has been shown).
QMargins FrameAround(const QWidget& window)
{
    const QRect client = window.geometry(), frame = window.frameGeometry();
    return {std::max(FormFrameX, client.left() - frame.left()), std::max(FormCaptionY, client.top() - frame.top()),
            std::max(FormFrameX, frame.right() - client.right()), std::max(FormFrameX, frame.bottom() - client.bottom())};
}

// The client area a top-level window has, or gets as it is shown: a position given before the
// window was shown is its frame's, and the frame the desktop has told of goes around it then.
QRect ClientToBe(const QWidget& window)
{
    QRect client = window.geometry();
    if (window.pos() == client.topLeft())
        client.translate(client.topLeft() - window.frameGeometry().topLeft());
    return client;
}

// A window the desktop gives a title bar: a top-level window other than a popup, a tooltip, a
// splash screen and a frameless window.
bool HasTitleBar(const QWidget& window)
{
    if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = window.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop &&
           type != Qt::SubWindow;
}

// Every window of the program with a title bar, as it is shown, has its title bar on the work area.
class TitleBarKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (auto* w = static_cast<QWidget*>(watched); HasTitleBar(*w))
                vcl::KeepTitleBarOnWorkArea(*w);
        return false;
    }
};

}  // namespace

namespace vcl {

// Where a window goes, its title bar goes on the work area, with the whole frame where it fits
// there. The frame is reckoned around the client area: a desktop that learns the frame only once the
// window is mapped puts the client where it was asked to and the title bar above it, so a window
// placed at the work area's top edge would open with its title bar above the screen.
void KeepTitleBarOnWorkArea(QWidget& window)
{
    if (!window.testAttribute(Qt::WA_WState_Created) || window.isMaximized() || window.isMinimized() ||
        window.isFullScreen())
        return;
    int left = 0, top = 0, width = 0, height = 0;
    kvwin::WorkArea(left, top, width, height);
    const QRect client = ClientToBe(window);
    const QRect frame = client.marginsAdded(FrameAround(window));
    const kvwin::ScreenPoint p =
        kvwin::KeptOnScreen(frame.x(), frame.y(), frame.width(), frame.height(), width, height, left, top);
    if (p.x != frame.x() || p.y != frame.y())
        window.setGeometry(client.translated(p.x - frame.x(), p.y - frame.y()));
}

// Shown windows are watched from the application object's start on.
void InstallTitleBarKeeper()
{
    QCoreApplication* app = QCoreApplication::instance();
    static QPointer<TitleBarKeeper> keeper;
    if (app == nullptr || !keeper.isNull())
        return;
    keeper = new TitleBarKeeper(app);
    app->installEventFilter(keeper.data());
}

}  // namespace vcl

// Windows shows a dialog wholly on the screen's work area, its title bar too, wherever it was asked
// to go; one larger than the work area is cut to it.
void TForm::KeepOnScreen()
{
    int left = 0, top = 0, width = 0, height = 0;
    kvwin::WorkArea(left, top, width, height);
    const QMargins m = FrameAround(*Widget());
    const QSize around(m.left() + m.right(), m.top() + m.bottom());
    const QSize frame = Widget()->size() + around;
    if (frame.width() > width || frame.height() > height)
        Widget()->resize(std::min(frame.width(), width) - around.width(), std::min(frame.height(), height) - around.height());
    vcl::KeepTitleBarOnWorkArea(*Widget());
}

void TForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TForm::BringToFront()
{
    Widget()->raise();
    Widget()->activateWindow();
    kvwin::SetActiveHandle(Handle());
}

bool TForm::Active() const
{
    return GetActiveWindow() == const_cast<TForm*>(this)->Handle();
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

// Windows gives the activation of a window that is hidden while active to its owner; here the
// owner form, else the main form. Without a window manager nobody else would, and the keys that
// follow would reach no control. A form the program has just activated counts as active before
// the desktop confirms it (a progress window that opens and closes within one piece of work).
void TForm::PassOnActivation()
{
    if (!HandleAllocated() || this == Application->MainForm ||
        (GetActiveWindow() != Handle() && kvwin::LastActivatedHandle() != Handle()))
        return;
    TForm* next = dynamic_cast<TForm*>(Owner());
    if (next == nullptr || !next->Widget()->isVisible() || !next->Enabled())
        next = Application->MainForm;
    if (next != nullptr && next != this && next->Widget()->isVisible() && next->Widget()->isEnabled())
        SetActiveWindow(next->Handle());
}

bool TForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

// Close: the close query first; then OnClose decides whether the form hides, is freed, is
// minimized or stays. A form in the class library's modal loop only ends the loop.
void TForm::Close()
{
    if (!CloseQuery())
        return;
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree: Release(); break;
    default: break;
    }
    if (Application->MainForm == this && action != TCloseAction::caNone &&
        action != TCloseAction::caMinimize)
        Application->Terminate();
}

void TForm::Release()
{
    Hide();
    // The delete waits for the messages in hand; a form that its owner frees meanwhile is gone
    // with its window, and the delete then never comes.
    QTimer::singleShot(0, Widget(), [this] { delete this; });
}

namespace {

// The first visible, enabled label on or inside `parent` whose accelerator is `accel` and whose
// control can take the focus; that control, or nullptr.
TWinControl* AccelLabelTarget(const TWinControl* parent, char32_t accel)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible() || !c->Enabled())
            continue;
        if (auto* label = dynamic_cast<TLabel*>(c)) {
            if (label->ShowAccelChar && AccelCharOf(label->Caption()) == accel)
                if (TWinControl* target = label->AccelTarget())
                    return target;
        } else if (auto* inner = dynamic_cast<TWinControl*>(c)) {
            if (TWinControl* target = AccelLabelTarget(inner, accel))
                return target;
        }
    }
    return nullptr;
}

// Alt and a letter or digit that no control took: the control of the label whose accelerator
// ("&" and the letter) it is takes the focus, as the dialog manager gives it; false when no
// label has it.
bool FocusByAccelerator(TForm* form, WORD key)
{
    const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    TWinControl* target = letterOrDigit ? AccelLabelTarget(form, static_cast<char32_t>(key)) : nullptr;
    if (target == nullptr)
        return false;
    vcl::SetFocusByKey(target);
    return true;
}

}  // namespace

bool TForm::DialogKey(TWinControl* from, WORD key, TShiftState shift)
{
    if ((shift & (ssAlt | ssCtrl)) == ssAlt)
        return FocusByAccelerator(this, key);
    if (shift & (ssAlt | ssCtrl))
        return false;
    if (key == VK_TAB) {
        // The next (Shift: the previous) control that takes the tab, from the focused one.
        SelectNext(from, (shift & ssShift) == 0, true);
        return true;
    }
    if (key == VK_RETURN) {
        if (auto* b = dynamic_cast<TButton*>(from)) {
            b->Click();
            return true;
        }
        if (defaultButton_ != nullptr && defaultButton_->Showing() && defaultButton_->Enabled()) {
            defaultButton_->Click();
            return true;
        }
    } else if (key == VK_ESCAPE) {
        if (cancelButton_ != nullptr && cancelButton_->Showing() && cancelButton_->Enabled()) {
            cancelButton_->Click();
            return true;
        }
    }
    return false;
}

void TForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TForm::WndProc(TMessage& m)
{
    TWinControl::WndProc(m);
}

// The window procedure's defaults of a top-level window: the close box comes as SC_CLOSE and
// becomes WM_CLOSE, which closes the form; so does Alt+F4 that no control took; minimizing and
// restoring act on the frame.
void TForm::DefaultHandler(TMessage& m)
{
    switch (m.Msg) {
    case WM_SYSKEYDOWN:
        if (m.WParam == VK_F4) {
            Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        TWinControl::DefaultHandler(m);
        return;
    case WM_SYSCOMMAND:
        switch (m.WParam & 0xFFF0) {
        case SC_CLOSE: Perform(WM_CLOSE, 0, 0); return;
        case SC_MINIMIZE: SetWindowState(TWindowState::wsMinimized); return;
        case SC_MAXIMIZE: SetWindowState(TWindowState::wsMaximized); return;
        case SC_RESTORE: SetWindowState(TWindowState::wsNormal); return;
        default: return;
        }
    case WM_CLOSE:
        Close();
        return;
    case WM_SETTEXT:
        TControl::SetCaption(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
        Widget()->setWindowTitle(QString::fromStdString(Caption()));
        m.Result = TRUE;
        return;
    default:
        TWinControl::DefaultHandler(m);
    }
}

bool TForm::QtEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Close:
        // The frame's close box: Windows sends WM_SYSCOMMAND SC_CLOSE; the form decides.
        e->ignore();
        SendMessage(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::Show:
        // Also a form shown through its window (a stored placement) is laid out for its font;
        // what its own show handler filled in gets its room too, and it opens on the screen.
        LayOutForFont();
        DoShow();
        if (FollowsFont()) {
            vcl::FitTextsToControls(*this);
            KeepOnScreen();
        }
        return false;
    case QEvent::Hide:
        DoHide();
        PassOnActivation();
        return false;
    case QEvent::WindowActivate:
        RestoreFocus();
        kvwin::SetActiveHandle(Handle());
        if (OnActivate)
            OnActivate(this);
        SendMessage(Handle(), WM_ACTIVATE, 1, 0);   // WA_ACTIVE
        return false;
    case QEvent::EnabledChange:
        // A form disabled while a window of its own ran lost its focus. When that window ends
        // before the desktop ever moved the activation to it (a progress window of a short copy),
        // the form never stopped being the active window and gets no activation to restore the
        // focus with: it takes it back as it is enabled, as Windows gives it on the activation.
        if (Widget()->isEnabled() && Widget()->isActiveWindow())
            RestoreFocus();
        return TWinControl::QtEvent(e);
    case QEvent::WindowDeactivate:
        if (OnDeactivate)
            OnDeactivate(this);
        SendMessage(Handle(), WM_ACTIVATE, 0, 0);   // WA_INACTIVE
        return false;
    case QEvent::ApplicationPaletteChange:
        // The desktop's colours changed: Windows tells every top-level window.
        SendMessage(Handle(), WM_SYSCOLORCHANGE, 0, 0);
        return false;
    case QEvent::LocaleChange:
        // The international settings changed (WIN.INI [intl] on Windows).
        SendMessage(Handle(), WM_WININICHANGE, 0, 0);
        return false;
    case QEvent::Resize:
        if (OnResize)
            OnResize(this);
        return false;
    case QEvent::WindowStateChange:
        // An iconic window opened again (by the desktop or by ShowWindow) is told first, as Windows
        // tells it before the restore; one that stayed the active window while iconic is told of
        // its activation again once it is open, as Windows activates a restored window.
        if ((static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) != 0 &&
            !Widget()->isMinimized()) {
            SendMessage(Handle(), WM_QUERYOPEN, 0, 0);
            if (Widget()->isActiveWindow())
                PostMessage(Handle(), WM_ACTIVATE, 1, 0);   // WA_ACTIVE
        }
        return false;
    default:
        return TWinControl::QtEvent(e);
    }
}

// ---- TApplication ----

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::Initialize(int& argc, char** argv)
{
    if (QApplication::instance() == nullptr)
        new QApplication(argc, argv);
    if (QStyle* s = QStyleFactory::create("Windows"))
        QApplication::setStyle(s);
    QFont f = TFont().ToQFont();
    QApplication::setFont(f);
    kvwin::InstallKeyStateFilter();
    vcl::InstallTitleBarKeeper();
    kvwin::SetApplicationTitle(Title);
}

bool TApplication::HelpCommand(UINT command, DWORD data)
{
    if (OnHelp) {
        bool callHelp = true;
        const bool answer = OnHelp(command, data, callHelp);
        if (!callHelp)
            return answer;
    }
    if (HelpFile.empty())
        return false;
    TForm* active = Screen ? Screen->ActiveForm() : nullptr;
    const HWND owner = active ? active->Handle() : MainHandle();
    return WinHelp(owner, HelpFile.c_str(), command, data) != FALSE;
}

bool TApplication::HelpContext(LONG context)
{
    return HelpCommand(HELP_CONTEXT, static_cast<DWORD>(context));
}

bool TApplication::Terminated() const
{
    return terminated_ || kvwin::QuitReceived();
}

void TApplication::Terminate()
{
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::ProcessMessages()
{
    kvwin::ProcessMessages();
}

void TApplication::HandleMessage()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    kvwin::ProcessMessages();
}

void TApplication::Run()
{
    if (MainForm != nullptr)
        MainForm->Show();
    while (!Terminated() && MainForm != nullptr)
        HandleMessage();
}

HWND TApplication::MainHandle() const
{
    return MainForm != nullptr ? MainForm->Handle() : 0;
}

// ---- TScreen ----

int TScreen::Width() const
{
    int w = 0, h = 0;
    if (kvwin::TestScreenSize(w, h))
        return w;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 800;
}

int TScreen::Height() const
{
    int w = 0, h = 0;
    if (kvwin::TestScreenSize(w, h))
        return h;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 600;
}

TForm* TScreen::ActiveForm() const
{
    const HWND a = GetActiveWindow();
    for (TForm* f : forms)
        if (f->HandleAllocated() && f->Handle() == a)
            return f;
    return nullptr;
}
