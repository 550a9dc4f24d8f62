// The views of a panel: brief (names in columns), full (one entry a row with size, date and
// attributes) and the in-panel directory tree of the other panel's drive.
#pragma once

#include "foundation/panelstate.h"

class TKORVANE;

void SetBriefView(TKORVANE& form, PanelSide side, bool reread);
void SetFullView(TKORVANE& form, PanelSide side, bool reread);
void SetTreeView(TKORVANE& form, PanelSide side);

// Registers the view commands (101-103, 201-203, 301-303).
void InstallPanelViews();
