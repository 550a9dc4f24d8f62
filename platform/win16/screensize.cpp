#include "platform/win16/screensize.h"

namespace {
int testWidth = 0;
int testHeight = 0;
}  // namespace

namespace kvwin {

void SetScreenSizeForTests(int width, int height)
{
    testWidth = width;
    testHeight = height;
}

bool TestScreenSize(int& width, int& height)
{
    if (testWidth <= 0 || testHeight <= 0)
        return false;
    width = testWidth;
    height = testHeight;
    return true;
}

}  // namespace kvwin
