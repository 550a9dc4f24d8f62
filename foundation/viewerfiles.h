// What the internal viewer is given, whoever opens it (F3, a user command's CM_LIST, the
// connection log, the tools' result lists and views): a folder and the names in it.
#pragma once

#include <string>
#include <vector>

// A folder and the names in it, the first shown first. A temporary folder's listed files (and the
// folder) belong to the viewer, which deletes them when it drops the list.
struct ViewerFileList {
    std::string directory;             // with its trailing '\'; empty: the names are full names
    std::vector<std::string> names;
    bool temporary = false;
    bool ignoreStartSettings = false;  // no picture or sound unless asked for (1006, Shift+Alt+F3)
};

// The list of one file given by its full name (split into its folder and its name).
ViewerFileList ViewerFileOf(const std::string& path, bool temporary = false);
