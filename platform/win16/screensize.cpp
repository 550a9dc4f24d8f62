#include "platform/win16/screensize.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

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

void ScreenSize(int& width, int& height)
{
    if (TestScreenSize(width, height))
        return;
    const QScreen* s = QGuiApplication::primaryScreen();
    width = s != nullptr ? s->geometry().width() : 800;
    height = s != nullptr ? s->geometry().height() : 600;
}

ScreenPoint KeptOnScreen(int left, int top, int width, int height, int screenWidth,
                         int screenHeight)
{
    ScreenPoint p{left, top};
    p.x = std::max(0, std::min(p.x, screenWidth - width));
    p.y = std::max(0, std::min(p.y, screenHeight - height));
    return p;
}

}  // namespace kvwin
