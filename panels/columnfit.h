// The full view's column stops fitted to the panel font. The stops are kept in quarter characters
// of the font's average width, which holds the texts of the font they were set with but not those
// of a font of wider digits, of another size or of the 12-hour time. At layout time the stops move
// so that each column holds its widest text, as far left as the row asks where it can.
#pragma once

#include "foundation/panelstate.h"

class TCanvas;

// The room each column's widest text takes in a font (pixels).
struct TColumnNeeds {
    int nameRoom = 0;    // the picture and a short name, ahead of the extension or size column
    int extension = 0;   // a three-character extension and a gap
    int size = 0;        // the size column: the widest size text or the room of "<DIR>"
    int gap = 0;         // between the size and the date and between the date and the attributes
    int date = 0;        // the widest date and time as the settings write them
    int attributes = 0;  // the widest attribute text
};

// The stops are the program's defaults (none stored): the first row width they are fitted to gives
// the name column the room the row has beyond the attributes; the fit clears it.
extern bool FillRowWithNames;

// Measures the columns' texts in the canvas's font; pictureSize is the rows' picture size.
TColumnNeeds MeasureColumnNeeds(TCanvas& canvas, int pictureSize);

// Moves the stops of m: first left, so that the attributes end within a row of rowWidth pixels
// (a row too narrow for every column packs them all at their least room from the left), then right
// wherever a column is narrower than its text; a column's text wins over the row's width. A row
// width of 0 (a list not on the screen) only widens.
void FitColumnStops(TPanelMetrics& m, const TColumnNeeds& needs, int rowWidth);

// Fits the stops to the panel font and the row width of a side's list.
void FitPanelColumns(PanelSide side);
