// What the main form calls in units that are built elsewhere: the connections, the viewer, the
// menu files and the button bar. Each entry's default takes the "nothing there" path.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

class TKORVANE;
class TMainMenu;
class TMenuItem;
class TWinControl;
class TComponent;

struct TMainFormServices {
    // ---- connections, viewer, configuration ----
    // FIXME: filled by the connections: no connection is ever open without them.
    bool (*AnyConnectionOpen)() = nullptr;
    bool (*OpenUrlInPanel)(int side, const char* url) = nullptr;
    // FIXME: filled by the configuration: a menu file; nullptr keeps the built-in menu.
    TMainMenu* (*LoadMenuFile)(TKORVANE& form, const char* menuFile) = nullptr;
    // FIXME: filled by the configuration: the button bar; nullptr is no bar.
    TWinControl* (*CreateButtonBarControl)(TKORVANE& form, int top, int height,
                                           const char* barFile, bool flatIcons, bool smallIcons) = nullptr;
    // The bar's height after it arranged its buttons for a width.
    int (*ArrangeButtonBar)(TWinControl* bar, int width) = nullptr;
    bool (*EditButtonBar)(HWND owner, const char* barFile) = nullptr;
    // FIXME: filled by the viewer; the log file cannot be shown without it.
    HWND (*OpenViewerOnTempFile)(const char* file) = nullptr;
    // FIXME: filled by the connections: appends a log line to their log files.
    void (*WriteFtpLog)(const char* line, WPARAM type) = nullptr;
    // Whether the quick view is open (filled by the quick view, InstallQuickView).
    bool (*QuickViewOpen)() = nullptr;
    // FIXME: filled by the quick view once the file viewer's pane has a window: that window while
    // it is open (0 otherwise), which keeps its keys and takes the focus from Tab.
    HWND (*QuickViewWindow)() = nullptr;
};

TMainFormServices& MainFormServices();
void ResetMainFormServices();
