// What the real viewer windows were given, as the tests read it.
#pragma once

#include <string>
#include <vector>

#include "foundation/entrynames.h"
#include "mainwin/ftpbar.h"
#include "viewer/listunit.h"

// The list of an open viewer window as one text: a TAB first when its folder is temporary, the
// first file's full name, then the further names, each after a TAB. Empty for no viewer window.
inline std::string ViewerGiven(HWND window)
{
    const TLister* viewer = ListerOfWindow(window);
    if (viewer == nullptr)
        return std::string();
    return (viewer->list.temporary ? "\t" : "") + EntryFullName(viewer->list.directory, viewer->list.files);
}

// The texts of the open viewer windows, the first opened first.
inline std::vector<std::string> ViewedTexts()
{
    std::vector<std::string> texts;
    for (HWND window : ViewerWindowList)
        texts.push_back(ViewerGiven(window));
    return texts;
}

// Closes every viewer window; the viewer deletes the temporary copies it was given.
inline void CloseViewers()
{
    CloseViewerWindows();
    ViewerWindowList.clear();
}

// The texts of the open viewer windows, which are then closed.
inline std::vector<std::string> TakeViewed()
{
    std::vector<std::string> texts = ViewedTexts();
    CloseViewers();
    return texts;
}
