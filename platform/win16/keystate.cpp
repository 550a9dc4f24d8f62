// USER key state, kept by an application event filter.
//
// Windows keeps a key-state table per thread that follows the input messages the thread takes
// from its queue; here Qt's key and mouse events take that place. The table lives in the platform
// library, so the codec libraries see the same Escape as the program.
#include "platform/win16/keystate.h"

#include "platform/host/globalreset.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>

namespace {

// ---- the table ----

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

struct KeyTable {
    std::array<BYTE, 256> state{};
    std::array<bool, 256> pressedSinceAsk{};
    // The window each held key went down in; null where it is not known (or the window is gone).
    std::array<QPointer<QWindow>, 256> pressedIn{};
};

KeyTable& Keys()
{
    static KeyTable table;
    return table;
}

struct QtKeyRow {
    int qtKey;
    int vk;
};

constexpr QtKeyRow kQtKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},    {Qt::Key_Clear, VK_CLEAR},     {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},           {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},       {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},     {Qt::Key_Shift, VK_SHIFT},     {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},          {Qt::Key_AltGr, VK_MENU},      {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_NumLock, VK_NUMLOCK},   {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_Help, VK_HELP},         {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT},    {Qt::Key_Slash, VK_DIVIDE},
};

// Toggle keys flip their low bit on each press, as the lights on the keyboard do.
void Press(int vk)
{
    KeyTable& k = Keys();
    if ((k.state[vk] & kDown) == 0)
        k.state[vk] ^= kToggled;
    k.state[vk] |= kDown;
    k.pressedSinceAsk[vk] = true;
}

void Release(int vk)
{
    Keys().state[vk] &= static_cast<BYTE>(~kDown);
}

int VirtualKeyOfButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
    }
}

// The modifiers an ordinary event carries are the truth for Shift, Ctrl and Alt (a key may have
// gone down while another program had the focus).
void SyncModifiers(Qt::KeyboardModifiers m)
{
    kvwin::SetKeyDown(VK_SHIFT, (m & Qt::ShiftModifier) != 0);
    kvwin::SetKeyDown(VK_CONTROL, (m & Qt::ControlModifier) != 0);
    kvwin::SetKeyDown(VK_MENU, (m & Qt::AltModifier) != 0);
}

bool IsMouseButton(int vk) { return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON; }

// A key's release goes to the window that has the focus when it comes up. Between our own windows
// the filter sees it wherever it goes; but a window that closed (or hid) on the key's press, or
// another program, never passes it on. So when the focus moves, a key counts as up once the window
// it went down in is gone or hidden, or its window is not known; when the program loses the focus,
// every key does. One still held goes down again with its next press (auto-repeat). The lights of
// the toggle keys stay, and so does a press not yet asked for (an Esc that stops a run is not lost
// by the window it opened). Mouse buttons are left alone: a held button keeps its grab and its
// release comes back to us.
void ReleaseHeldKeys(bool all)
{
    KeyTable& k = Keys();
    for (int vk = 1; vk < static_cast<int>(k.state.size()); ++vk) {
        if (IsMouseButton(vk) || (k.state[vk] & kDown) == 0)
            continue;
        const QWindow* window = k.pressedIn[vk].data();
        if (all || window == nullptr || !window->isVisible()) {
            k.state[vk] &= static_cast<BYTE>(~kDown);
            k.pressedIn[vk] = nullptr;
        }
    }
}

// The top-level window an event's receiver belongs to.
QWindow* WindowOfReceiver(QObject* watched)
{
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window()->windowHandle();
    return nullptr;
}

class KeyStateFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ApplicationDeactivate)
            ReleaseHeldKeys(true);
        else if (e->type() == QEvent::WindowDeactivate)
            ReleaseHeldKeys(false);
        kvwin::NoteInputEvent(*e);
        if (e->type() == QEvent::KeyPress) {
            const int vk = kvwin::VirtualKeyOfQtKey(static_cast<QKeyEvent*>(e)->key());
            if (QWindow* window = WindowOfReceiver(watched); vk > 0 && vk < 256 && window != nullptr)
                Keys().pressedIn[vk] = window;
        } else if (e->type() == QEvent::KeyRelease) {
            const int vk = kvwin::VirtualKeyOfQtKey(static_cast<QKeyEvent*>(e)->key());
            if (vk > 0 && vk < 256)
                Keys().pressedIn[vk] = nullptr;
        }
        return QObject::eventFilter(watched, e);
    }
};

// A new world starts with every key up: a key whose release went to a window that closed on
// its press would otherwise stay held (an engine polling Escape would take it for a stop).
void ReleaseAllKeys()
{
    Keys() = KeyTable();
}

const kvhost::GlobalReset kKeysReset(kvhost::ResetStage::Platform, &ReleaseAllKeys);

QPointer<KeyStateFilter>& TheFilter()
{
    static QPointer<KeyStateFilter> filter;
    return filter;
}

}  // namespace

// ---- exported functions ----

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    const BYTE s = Keys().state[virtualKey];
    return static_cast<SHORT>(((s & kDown) ? 0x8000 : 0) | (s & kToggled));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    KeyTable& k = Keys();
    const bool pressed = k.pressedSinceAsk[virtualKey];
    k.pressedSinceAsk[virtualKey] = false;
    return static_cast<SHORT>(((k.state[virtualKey] & kDown) ? 0x8000 : 0) | (pressed ? 1 : 0));
}

namespace kvwin {

void NoteInputEvent(const QEvent& e)
{
    switch (e.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& ke = static_cast<const QKeyEvent&>(e);
        const int vk = VirtualKeyOfQtKey(ke.key());
        if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU)
            SyncModifiers(ke.modifiers());
        if (vk != 0 && !(e.type() == QEvent::KeyPress && ke.isAutoRepeat() && (Keys().state[vk] & kDown)))
            SetKeyDown(vk, e.type() == QEvent::KeyPress);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto& me = static_cast<const QMouseEvent&>(e);
        SyncModifiers(me.modifiers());
        if (const int vk = VirtualKeyOfButton(me.button()))
            SetKeyDown(vk, e.type() != QEvent::MouseButtonRelease);
        break;
    }
    default:
        break;
    }
}

void InstallKeyStateFilter()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !TheFilter().isNull())
        return;
    TheFilter() = new KeyStateFilter();
    TheFilter()->setParent(app);
    app->installEventFilter(TheFilter().data());
    if (auto* gui = qobject_cast<QGuiApplication*>(app))
        QObject::connect(gui, &QGuiApplication::focusWindowChanged, TheFilter().data(), [](QWindow*) { ReleaseHeldKeys(false); });
}

int VirtualKeyOfQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // Windows uses the ASCII codes of capitals and digits
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    for (const QtKeyRow& row : kQtKeys)
        if (row.qtKey == qtKey)
            return row.vk;
    return 0;
}

bool KeyHeld(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

void SetKeyDown(int virtualKey, bool down)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    const bool isDown = (Keys().state[virtualKey] & kDown) != 0;
    if (down && !isDown)
        Press(virtualKey);
    else if (!down && isDown)
        Release(virtualKey);
}

}  // namespace kvwin
