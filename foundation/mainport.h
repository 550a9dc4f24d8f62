// The main-form port: the one way the units below the main window reach the main form itself (its
// panels' repaint and focus, its timers, its command line, its bars, its relayout). The
// subsystems above the panels register what the floors below need of them in
// foundation/registrations.h instead. The foundation's units (the start-up configuration, the
// connection toolbar, the watch list of temporary copies, the panels' mouse and selection work),
// the panels' drag and drop and reads, the archive commands' front ends, the user commands, and
// the command rows and windows of the tools, the connections, the viewer and the configuration
// call these entries; the main window's own units call the form directly. The main form's unit
// sets every entry once when it makes the form (TKORVANE::WireMainFormPort), and takes them back
// when the form goes.
// The test world empties the port before each test; a test that needs one entry sets that entry
// itself.
//
// An empty entry does nothing (or answers "no"): a program without a main form has no menu to
// check, no panels to refresh and no toolbar to lay out.
#pragma once

#include <string>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "foundation/portentry.h"
#include "platform/win16/wintypes.h"

class ComboItems;
class TMenuItem;
class TWinControl;

// Where a point of the main window lies, as the main form's controls see it (screen co-ordinates
// in, answers from the form's own controls).
enum class TMainFormSpot {
    Nothing,        // no control of the form that takes files
    DeleteButton,   // F8
    ViewButton,     // F3
    EditButton,     // F4
    CommandLine,
    ButtonBar,
    DriveBar,       // a drive button bar; the letter comes with it
    DriveCombo,     // a closed drive drop-down list; the side comes with it
};

struct TMainFormHit {
    TMainFormSpot Spot = TMainFormSpot::Nothing;
    char DriveLetter = 0;      // DriveBar: the drive under the point
    PanelSide Side = 0;        // DriveCombo: its side
};

struct TMainFormPort {
    // ---- the form ----
    TWinControl* form = nullptr;              // the main form; its window is form->Handle()
    TMenuItem* menu = nullptr;                // the main menu's root
    ComboItems* commandHistory = nullptr;     // the command line's items
    // Sets the command line's text (cut to its room) with the caret at its end.
    TPortEntry<struct SetCommandLineTextEntry, void(const std::string& text)> setCommandLineText;
    // Lays the form out again (history buttons, the connection toolbar with its controls hooked to
    // the form's handlers, resize).
    TPortEntry<struct RelayoutEntry, void()> relayout;
    // The connection toolbar's Disconnect button as a click on it does (the connections closed, the
    // toolbar taken away).
    TPortEntry<struct DisconnectEntry, void()> disconnect;
    // The form's bookkeeping of its running timers (ids below 16): a timer started or stopped.
    TPortEntry<struct TimerStateEntry, void(UINT id, bool running)> timerState;
    // The button bar the form shows; nullptr when it shows none.
    TPortEntry<struct ButtonBarEntry, TWinControl*()> buttonBar;
    // The Start menu (built-in: its two Change items), and taking the items of functions this
    // edition does not have out of the menu.
    TPortEntry<struct BuildStartMenuEntry, void()> buildStartMenu;
    TPortEntry<struct RemoveUnavailableMenuItemsEntry, void(TMenuItem* menu)>
        removeUnavailableMenuItems;

    // ---- the panels ----
    // The drag-and-drop loop from a panel list; true when it ended with a drop that was carried out.
    TPortEntry<struct RunDragLoopEntry, bool(PanelSide side)> runDragLoop;
    // Switches the side's list to the brief view.
    TPortEntry<struct SwitchToBriefViewEntry, void(PanelSide side)> switchToBriefView;
    // Opens the entry under a side's cursor as Enter does (a drop that opens it).
    TPortEntry<struct OpenCursorEntryEntry, void(PanelSide side)> openCursorEntry;
    // Which of the form's controls lies under a screen point (the panel lists are found by their
    // windows).
    TPortEntry<struct ControlAtEntry, TMainFormHit(POINT screen)> controlAt;
    // Whether the quick view covers a side (its list then takes no drop).
    TPortEntry<struct QuickViewCoversEntry, bool(PanelSide side)> quickViewCovers;

    // ---- the archive commands ----
    // After a pack that asked for it: every entry of the active panel deselected (its status
    // line updated).
    TPortEntry<struct DeselectActivePanelEntry, void()> deselectActivePanel;
};

TMainFormPort& MainFormPort();
// Empties every entry (the form's end; the test world before each test).
void ResetMainFormPort();
// The main form's window, 0 when there is none.
HWND MainFormPortWindow();
