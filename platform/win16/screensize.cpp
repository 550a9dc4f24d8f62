/*
 * Answers questions about screen size, work area, density and colour depth from plain static test
 * values when these are positive, else by asking Qt anew at each call, so nothing is cached. The
 * statics have no lock and keep their values until set again.
 */
#include "platform/win16/screensize.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
int testWidth = 0;
int testHeight = 0;
int testPixelsPerInch = 0;
int testColorBits = 0;
}  // namespace

namespace kvwin {

void SetScreenSizeForTests(int width, int height)
{
    testWidth = width;
    testHeight = height;
}

bool TestScreenSize(int& width, int& height)
{
    // Both sides must be positive: 640 x 0 counts as unset, and the caller's variables stay
    // untouched.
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

void WorkArea(int& left, int& top, int& width, int& height)
{
    // Set before the early return, since a test screen supplies only a size.
    left = top = 0;
    if (TestScreenSize(width, height))
        return;
    const QScreen* s = QGuiApplication::primaryScreen();
    const QRect area = s != nullptr ? s->availableGeometry() : QRect(0, 0, 800, 600);
    left = area.x();
    top = area.y();
    width = area.width();
    height = area.height();
}

int ScreenPixelsPerInch()
{
    if (testPixelsPerInch > 0)
        return testPixelsPerInch;
    const QScreen* s = QGuiApplication::primaryScreen();
    // Adding 0.5 before the cast rounds to nearest: 95.6 gives 96, not 95.
    return s != nullptr ? static_cast<int>(s->logicalDotsPerInchY() + 0.5) : 96;
}

int ScreenColorBits()
{
    if (testColorBits > 0)
        return testColorBits;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s != nullptr ? s->depth() : 24;
}

void SetScreenDepthForTests(int pixelsPerInch, int colorBits)
{
    testPixelsPerInch = pixelsPerInch;
    testColorBits = colorBits;
}

ScreenPoint KeptOnScreen(int left, int top, int width, int height, int screenWidth,
                         int screenHeight, int screenLeft, int screenTop)
{
    ScreenPoint p{left, top};
    // The max comes last so the left edge wins: on an 800 wide screen at 0, width 300 at 700 moves
    // to 500, while width 1000 gives -200, then 0.
    p.x = std::max(screenLeft, std::min(p.x, screenLeft + screenWidth - width));
    p.y = std::max(screenTop, std::min(p.y, screenTop + screenHeight - height));
    return p;
}

}  // namespace kvwin
