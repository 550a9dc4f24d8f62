// The screen size the program sees: Qt's primary screen, unless a test plays another screen.
#pragma once

namespace kvwin {

// 0 x 0 (the default) means the real screen.
void SetScreenSizeForTests(int width, int height);
// True when a test screen is set; width and height receive it.
bool TestScreenSize(int& width, int& height);
// The screen's size: the test screen when one is set, else Qt's primary screen.
void ScreenSize(int& width, int& height);

// The part of the screen windows are placed in (the screen less the desktop's panels): the test
// screen whole when one is set, else Qt's primary screen's available area.
void WorkArea(int& left, int& top, int& width, int& height);

// The screen's pixels per inch (vertical) and colour bits per pixel: Qt's primary screen (96 and 24
// without one), unless a test plays another screen (0 = the real value).
int ScreenPixelsPerInch();
int ScreenColorBits();
void SetScreenDepthForTests(int pixelsPerInch, int colorBits);

// Where a dialog's frame of this size goes so that it lies wholly on a screen of that size, as
// Windows keeps a dialog it shows: the frame is moved in from the right and bottom edges, then
// from the left and top ones (a frame larger than the screen keeps its top left corner on it).
// The screen may start elsewhere than at 0,0 (a work area below a desktop panel).
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
ScreenPoint KeptOnScreen(int left, int top, int width, int height, int screenWidth,
                         int screenHeight, int screenLeft = 0, int screenTop = 0);

}  // namespace kvwin
