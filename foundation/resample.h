// Scaling icons down smoothly: a separable Lanczos filter (a = 2) over 24-bit device-independent
// bitmap rows, in integer arithmetic. The button bar and the file panels' icons use it on
// true-colour screens instead of letting the display drop pixels.
#pragma once

#include <cstdint>

class QImage;

// 10000 times the Lanczos kernel (a = 2) at distance x, truncated toward zero; 10000 at 0.
std::int16_t LanczosWeight(double x);

// The source index a target index takes its centre tap from, for n source and m target pixels.
int ResampleSourceIndex(int r, int n, int m);

// Resamples a square picture of n x n pixels (rows of three bytes blue, green, red, each row
// padded to 4 bytes) into one of m x m pixels; n == m copies. Both blocks belong to the caller.
void ResampleImage24(const std::uint8_t* source, std::uint8_t* target, int n, int m);

// The byte length of one 24-bit row of width pixels.
inline int Rgb24Stride(int width) { return ((width * 24 + 31) / 32) * 4; }

// A square picture scaled to size x size: resampled when resample is set and the picture is
// square and not smaller than size, else stretched by dropping pixels. Opaque RGB32 result.
QImage ScaleSquareImage(const QImage& picture, int size, bool resample);
