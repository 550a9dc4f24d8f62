// The dialog manager: dialogs made from templates (kept as data by the program that owns them,
// registered by name), modal (DialogBoxParam) or modeless (CreateDialog), their controls reached
// by id, and the dialog keys of a modeless dialog inside a message loop (IsDialogMessage).
//
// Here a template becomes a Qt dialog whose controls are Qt widgets, each with a window handle of
// its own; positions and sizes are in dialog units as in a resource file. The dialog procedure
// gets WM_INITDIALOG, then WM_COMMAND with a control's id when a button is pressed; Enter sends
// the default button's id (IDOK when there is none) and Esc sends IDCANCEL, as on Windows. Only
// EndDialog ends a modal dialog.
#pragma once

#include "platform/win16/messages.h"
#include "platform/win16/wintypes.h"

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Control messages the dialogs of the program send.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr LRESULT LB_ERR = -1;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

namespace kvwin {

enum class DialogItemKind { Static, CenteredStatic, Edit, ListBox, PushButton, DefPushButton, CheckBox, Frame };

// One control of a template: its kind, id, text, and place in dialog units.
struct DialogItem {
    DialogItemKind kind;
    int id;
    const char* text;
    int x, y, cx, cy;
};

struct DialogTemplate {
    const char* name;
    const char* caption;
    int cx, cy;  // dialog units
    const DialogItem* items;
    int itemCount;
};

// Makes a template known by its name (compared without case). The template stays the caller's.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);

}  // namespace kvwin

// DialogBoxParam: runs a modal dialog of the named template over owner (disabled meanwhile); the
// value given to EndDialog, or -1 when the template is unknown.
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// CreateDialog: a modeless dialog of the named template, shown; 0 when the template is unknown.
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// EndDialog: ends a modal dialog with the result (after its procedure returns); destroys a
// modeless one.
BOOL EndDialog(HWND dialog, int result);
// IsDialogMessage: a message for the dialog or one of its controls is handled here (Esc and
// Enter become the dialog's commands; anything else is dispatched); FALSE for other messages.
BOOL IsDialogMessage(HWND dialog, MSG* message);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
