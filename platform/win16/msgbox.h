// USER message boxes and the beep.
#pragma once

#include <functional>
#include <string>

#include "platform/win16/wintypes.h"

// Button sets.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
// Modality.
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- exported functions ----

// MessageBox: a modal box over the owner with the Windows button set and icon; answers the
// button's id. A nil caption shows the program's title (Windows shows "Error"). Without a Qt
// application the text goes to stderr and the default button answers.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// MessageBeep: the system sound of that icon type; here the desktop's beep.
BOOL MessageBeep(UINT type);

namespace kvwin {

// The program's title (the class library's Application.Title): message box caption and the
// hidden application window's text.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// The width a message box with this caption takes at least so that the desktop's title bar shows
// the caption whole beside its icon and buttons: the caption in the bold title font and the bar's
// allowance, at most the work area's width less the box's frame.
int MessageBoxCaptionWidth(const std::string& caption);

// How many times MessageBeep sounded since the process started (tests).
int BeepCount();

// Replaces the box by a function (tests, scripted runs); nil restores the box.
using MessageBoxHook = std::function<int(HWND owner, const std::string& text,
                                         const std::string& caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace kvwin
