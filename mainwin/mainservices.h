// What the main form calls in the subsystems above it: the remote connections, the menu files
// and the button bar of the configuration, each filled at start by its subsystem.
// Whether a connection is open and the viewer on a temporary file are the main-form port's
// entries (foundation/mainport.h), which the foundation asks too.
#pragma once

#include <functional>
#include <string>

#include "platform/win16/wintypes.h"

class TKORVANE;
class TMainMenu;
class TMenuItem;
class TWinControl;
class TComponent;
class TObject;

struct TMainFormServices {
    // ---- connections, configuration ----
    // Filled at start by the connections (remote/ftpcmds): a URL opened in a side; empty, none opens.
    bool (*OpenUrlInPanel)(int side, const char* url) = nullptr;
    // The configuration's menu file reader: the menu of a menu file, with the item that holds the
    // Start menu; nullptr keeps the built-in menu.
    TMainMenu* (*LoadMenuFile)(HWND owner, const char* menuFile, const char* commandList, TMenuItem*& startItem,
                               const std::function<void(TObject*)>& click) = nullptr;
    // The configuration's editors of the Start menu ([user]) and the hotlist ([DirMenu]); true on OK.
    bool (*EditStartMenu)(HWND owner) = nullptr;
    bool (*EditDirMenu)(HWND owner) = nullptr;
    // The configuration's button bar; nullptr is no bar.
    TWinControl* (*CreateButtonBarControl)(TKORVANE& form, int top, int height,
                                           const char* barFile, bool flatIcons, bool smallIcons) = nullptr;
    // The bar's height after it arranged its buttons for a width (the configuration's button bar).
    int (*ArrangeButtonBar)(TWinControl* bar, int width) = nullptr;
    // The button bar editor of the configuration; true when it closed with OK.
    bool (*EditButtonBar)(HWND owner, const char* barFile) = nullptr;
    // Filled at start by the connections (remote/ftpcmds): appends a log line to their log files.
    void (*WriteFtpLog)(const char* line, WPARAM type) = nullptr;
    // ---- file tools ----
    // The colour filters, (re)loaded at the end of every colour load; nullptr loads none.
    void (*LoadColorFilters)(bool firstLoad) = nullptr;
    // The connections close the active panel's connection, else the other panel's, else all of
    // them (the disconnect button, command 552); and edit the text-mode masks (the transfer-mode
    // box's automatic entry). Without them there is nothing to close or edit.
    void (*DisconnectPanels)(HWND window) = nullptr;
    void (*ChooseAsciiExtensions)(HWND window) = nullptr;
};

TMainFormServices& MainFormServices();
void ResetMainFormServices();
