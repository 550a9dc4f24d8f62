// The settings a main form starts with: the configuration's values, then each side's filter,
// view, sort and path (its drive list filled and the path shown), then the menus that follow them.
#pragma once

// Reads the configuration and sets both sides up from their sections ("left", "right").
void LoadConfiguration();
// One side (1 left, 0 right) from its section: its filter, view, sort, drive list and checked path.
void LoadPanelSettings(int side);
