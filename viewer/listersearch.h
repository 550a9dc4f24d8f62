// The viewer's search (the members of TLister under "search" live in listersearch.cpp) and the
// search text all viewer windows share.
#pragma once

#include "viewer/viewsearch.h"

// The search text and its options, shared by all viewer windows.
kvviewer::ViewerSearchText& ListerSharedSearch();
