// The viewer's fonts: one factory for its three screen fonts and the two printer fonts, the font
// buttons of the configuration dialogs, and the text form of a font kept in [Lister].
#pragma once

#include <string>

#include "platform/win16/commdlg.h"
#include "platform/win16/gdi.h"

class TButton;
class TCheckBox;

// Font kinds: 1 screen ANSI, 2 screen ASCII (OEM), 3 screen variable, 4 printer fixed, 5 printer
// variable. Their key in [Lister] is "Font" and the kind's digit.
std::string ListerFontKey(int kind);

// A font description "face,height[,flag[,flag[,flag]]]" as a logical font: "B"/"b" bold, "I"/"i"
// italic, a digit the character set. The height is returned as written (points for kinds 4 and
// 5); heightIsNumber says whether it was a number. False when the description is empty.
bool ParseListerFontSpec(const std::string& spec, LOGFONT& font, bool& heightIsNumber);

// The written form of a chosen font: face, height, ",b" for weight 600 or more, ",i" when italic,
// and the character set unless it is 0, 1 or 255.
std::string WrittenFontSpec(const LOGFONT& font, int height);

// CreateListerFont: the font of a kind from spec (nil: [Lister] "Font<kind>", with the printer
// kinds' defaults "Courier New,10" and "Arial,10"); kinds 4 and 5 take points, converted through
// the printer's context with forPrinter, else through the screen's resolution. Never 0: a font that
// cannot be made is the kind's stock font.
HFONT CreateListerFont(int kind, const char* spec, bool forPrinter);
// FreeListerFont: deletes the font unless it is a stock font; the handle becomes 0.
void FreeListerFont(HFONT& font);

// ChooseListerFont: a font button's click. The font dialog starts on the button's font (its
// caption, or the kind's setting while it shows "..."); on OK the button shows the chosen spec and
// its "default" box is unchecked. flags are the button's font dialog flags.
bool ChooseListerFont(HWND owner, int kind, TButton* button, TCheckBox* defaultBox, DWORD flags);
