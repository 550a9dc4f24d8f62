// KDPROP32: the hidden program that shows the Properties of a file, folder or drive for the file
// manager. The file manager finds its window by class and title and sends it WM_COPYDATA
// requests (the folder, a zero, the name, a zero); each request opens one Properties window
// here, which lives on in this process until the user closes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win16/messages.h"
#include "platform/win16/wintypes.h"

// One request as it arrived: the folder and the item name (empty for a drive root).
struct PropertiesItem {
    std::string folder;
    std::string name;
};

// The rows of the Properties window: a caption and its value, in the order shown.
struct PropertiesRow {
    std::string caption;
    std::string value;
};

// Program entry: registers the window class, makes the hidden window, serves requests until a
// quit request; the exit code is the WM_QUIT value.
int PropertiesHelperMain(int argc, char** argv);

// The helper window's message procedure.
LRESULT PropertiesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The stand-ins of starting and ending OLE: there is no OLE on this platform and the Properties
// window needs none, so both answer true.
bool LoadOle32();
bool UnloadOle32();

// Shows the Properties window of folder + name (name empty: the drive whose root is the folder).
// False when the item does not exist.
bool ShowShellProperties(HWND owner, const std::string& folder, const std::string& name);

// The folder and name of a WM_COPYDATA request: at most cbData bytes are read, and each text must
// end in its zero and hold at most 259 characters; anything else is refused, never cut.
std::optional<PropertiesItem> ReadPropertiesRequest(const COPYDATASTRUCT& data);

// The host path the folder and name stand for, when the item exists.
std::optional<std::string> PropertiesHostPath(const PropertiesItem& item);

// The rows shown for an item (a file, a folder, a link or a drive root); empty when it does not
// exist.
std::vector<PropertiesRow> PropertiesRows(const PropertiesItem& item);

// The bytes a folder's files take, counted without following links and without leaving it.
std::uint64_t FolderContentSize(const std::string& hostFolder);
