// Dialog layout that follows the dialog font's real metrics.
//
// The program's forms are designed in pixels of one font (the class library's default font). A
// form whose font is another one is scaled once before it first shows, by the ratio of its font's
// average character width and height to the design font's, as dialog units scale a dialog
// template; the scale is held back where the form would no longer fit the screen's work area.
// Before every show, captions that are still wider than their control get the room their row
// has: free room first, then room the controls beside them give up by moving, then a wider parent.
#pragma once

#include <string>

class QFont;
class TControl;
class TForm;

namespace vcl {

// A font's dialog base units in pixels: the average width of the letters a-z and A-Z (halved
// and rounded as dialog units count it) and the character height. Bold does not count: a form
// designed with a bold font keeps its design size.
struct FontUnits {
    int cx = 0;
    int cy = 0;
};
FontUnits FontUnitsOf(const QFont& font);
// The units of the font the program's forms were designed with.
FontUnits DesignFontUnits();

// A design length in a font whose unit is `realUnit` where the design font's is `designUnit`:
// value x realUnit / designUnit, rounded to the nearest pixel (half away from zero). A unit of
// 0 or less leaves the value as it is.
int ScaleLength(int value, int designUnit, int realUnit);

// The width a control needs to show its whole caption (or, for a drop-down list, its shown
// entry) in its own font, its frame and the room beside the text included; 0 for a control
// whose text does not count (edits, lists, word-wrapping labels, empty captions).
int TextWidthNeeded(const TControl& control);
// The frame width a form needs to show its whole caption in the title bar, beside the system
// menu and the frame's buttons.
int CaptionWidthNeeded(const std::string& caption);

// Scales the form's controls and its client area to the form's font (once per form).
void ScaleFormToFont(TForm& form);
// Gives every visible control on the form the room its text needs where its row has it, lets
// containers hold their controls and the form its caption.
void FitTextsToControls(TForm& form);
// The same for the shown dialog a control sits on, after its contents changed (another page).
void FitShownForm(TControl& control);

}  // namespace vcl
