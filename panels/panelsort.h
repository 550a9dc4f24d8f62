// Sorting a panel without reading the disk again: the same entries move into a new list built
// with the new sort column and order; selection, top entry and cursor come back by name.
#pragma once

#include <functional>

#include "foundation/panelstate.h"

void SetPanelSort(PanelSide side, int column);
void ResortPanel(PanelSide side, bool rebuild);
void SaveSelectionToItems(tfilecollection& list, PanelSide side);
void RestoreSelectionFromItems(tfilecollection& list, PanelSide side);
