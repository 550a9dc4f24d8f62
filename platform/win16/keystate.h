// USER key state: GetKeyState and GetAsyncKeyState answer from the state that an application
// event filter keeps while Qt delivers key and mouse events.
#pragma once

#include "platform/win16/wintypes.h"

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// ---- exported functions ----

// GetKeyState: bit 0x8000 while the key is down, bit 1 toggled by each press (Caps Lock etc.),
// as of the last event the program received.
SHORT GetKeyState(int virtualKey);

// GetAsyncKeyState: bit 0x8000 while the key is down now, bit 1 when it was pressed since the
// last call for it. The events reach the filter only while the program pumps messages, which
// is what the program's Escape polling does between blocks.
SHORT GetAsyncKeyState(int virtualKey);

class QEvent;

namespace kvwin {

// Installs the application event filter that keeps the key state (idempotent; needs the Qt
// application object).
void InstallKeyStateFilter();

// Takes a key or mouse button event into the key state. The filter does it for every event it
// sees; a filter installed after it that keeps events for itself (the drag loop's) calls it for
// those, so that a key or button released meanwhile is not left held.
void NoteInputEvent(const QEvent& event);

// The virtual key of a Qt key code, 0 when there is none.
int VirtualKeyOfQtKey(int qtKey);

// Whether a key is held down now (the high bit of GetKeyState).
bool KeyHeld(int virtualKey);

// Sets a key's state as an event would (the filter uses it; tests may too).
void SetKeyDown(int virtualKey, bool down);

}  // namespace kvwin
