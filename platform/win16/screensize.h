// The screen size the program sees: Qt's primary screen, unless a test plays another screen.
#pragma once

namespace kvwin {

// 0 x 0 (the default) means the real screen.
void SetScreenSizeForTests(int width, int height);
// True when a test screen is set; width and height receive it.
bool TestScreenSize(int& width, int& height);

}  // namespace kvwin
