// The quick view's real viewer pane as the tests read it: what it was last given to show.
#pragma once

#include <string>

#include "mainwin/quickview.h"
#include "viewer/listunit.h"

// The open quick view's pane; nullptr when it is closed.
inline TLister* QuickViewPane()
{
    return ListerOfWindow(QuickViewWindow());
}

// What the pane was last given: a TAB for temporary copies, its folder, "|", its names; "(kept)"
// when it was given nothing since KeepQuickViewGiven.
inline std::string QuickViewGiven()
{
    const TLister* pane = QuickViewPane();
    if (pane == nullptr)
        return "(none)";
    if (pane->list.files == "(kept)")
        return pane->list.files;
    return (pane->list.temporary ? "\t" : "") + pane->list.directory + "|" + pane->list.files;
}

// Marks the pane's names so that the next file it is given shows.
inline void KeepQuickViewGiven()
{
    if (TLister* pane = QuickViewPane())
        pane->list.files = "(kept)";
}
