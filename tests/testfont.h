// A proportional face that every machine has: a small TrueType font built in memory and handed to
// Qt, so that a test can draw and measure with glyphs whose advances really differ, whatever fonts
// the machine carries (the pinned faces of tests/fonts are either fixed or close to a fixed grid
// for digits).
//
// Its glyphs are filled boxes from the pen position (no left bearing) to two pixels before the
// advance at kTestFontPixels pixels per em, 14 pixels tall, standing on the baseline; the blank has
// no ink. At that size every advance is a whole number of pixels, so glyph edges fall on pixel
// borders. "0" and "F" are wide, the other hex digits narrow, letters of four widths.
#pragma once

#include <QString>

namespace kvtest {

// The pixels per em at which the advances are whole pixels.
constexpr int kTestFontPixels = 20;

// The advance of a printable ASCII character at kTestFontPixels, in pixels.
int TestFontAdvance(char c);

// The family of the face, registered with Qt on the first call (an application must exist).
QString ProportionalTestFamily();

}  // namespace kvtest
