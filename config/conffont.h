// The Font page of the options dialog: the fonts of the file lists, the main window and the
// dialogs, and the size of the symbols in the file lists. The keys live in the screen-size
// section, so that each screen resolution keeps its own fonts.
#pragma once

#include <string>

class TDLGCONFIGALL;

void BuildFontPage(TDLGCONFIGALL& dialog);
void LoadFontPage(TDLGCONFIGALL& dialog);
void SaveFontPage(TDLGCONFIGALL& dialog);
// "MS Sans Serif,8,b": the face, the size, ",b" for a weight of 500 or more, the character set
// when it is above 1.
std::string FontDescription(const std::string& face, int size, int weight, int charSet);
// The side of the example symbol in pixels: the symbol size in points at the screen's pixels per
// inch, and a third more.
int IconExamplePixels(int symbolSize, int pixelsPerInch);
// The font dialog for one of the three fonts (0 file list, 1 main window, 2 dialogs); false when
// cancelled.
bool ChooseFontForExample(TDLGCONFIGALL& dialog, int which);
