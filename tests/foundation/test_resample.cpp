// The icon resampler: its weights, its source indices, and its pictures against a floating-point
// Lanczos-2 filter of the same taps.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "foundation/resample.h"
#include "testworld.h"

namespace {

// Checks the integer icon resampler against a floating-point model built here. Kernel gives the
// exact weight, and Reference applies it in two passes, first along rows and then down columns,
// taking its centre taps from ResampleSourceIndex. The tests first settle weights and indices on
// their own, since Reference relies on those indices, then compare whole pictures byte by byte
// within a tolerance of one. The last test covers flat colours and a change of source size between
// calls.
class ResampleTest : public kvtest::WorldTest {};

double Kernel(double x)
{
    // The formula is 0/0 at zero, where its limit is 1.
    if (std::fabs(x) < 1e-7)
        return 1.0;
    const double px = std::numbers::pi * x;
    // This is sinc(x) times sinc(x/2) written as one fraction. It is not cut to zero beyond 2,
    // because the taps can lie that far out: at 2.5 it gives about -0.0229, the -229 in the weight
    // table.
    return 2.0 * std::sin(px) * std::sin(px / 2) / (px * px);
}

// The same filter in doubles: the taps the resampler uses, weights without rounding.
std::vector<double> Reference(const std::vector<std::uint8_t>& src, int n, int m)
{
    // Source rows are stepped by their stride, while work and out are packed at three bytes' worth
    // of values per pixel.
    const int ss = Rgb24Stride(n);
    // One pass in one dimension: sample hides whether the index runs along a row or down a column,
    // r is the target position and c the channel.
    auto pass = [&](auto sample, int r, int c) {
        const int p = ResampleSourceIndex(r, n, m);
        const double centre = (r + 0.25) * n / m;
        double sum = 0, wsum = 0;
        // Up to five taps, two on each side of p, clipped at the picture's edges. For 32 to 16 and
        // target 0, p is 1 and the centre 0.5, so s runs from -1 to 2 and the distances are -0.5,
        // 0.5, 1.5 and 2.5.
        for (int s = (p > 1 ? -2 : -p); s <= (p < n - 2 ? 2 : n - 1 - p); ++s) {
            const double w = Kernel(p - centre + s);
            sum += w * sample(p + s, c);
            wsum += w;
        }
        // Dividing by the weight sum keeps brightness level when taps are clipped. Negative
        // weights can push a result past the byte range, hence the clamp, which also applies to
        // the intermediate picture.
        return wsum > 0 ? std::clamp(sum / wsum, 0.0, 255.0) : 0.0;
    };
    std::vector<double> work(static_cast<size_t>(n * m * 3)), out(static_cast<size_t>(m * m * 3));
    for (int y = 0; y < n; ++y)
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < 3; ++c)
                work[static_cast<size_t>((y * m + r) * 3 + c)] =
                    pass([&](int x, int cc) { return double(src[static_cast<size_t>(y * ss + x * 3 + cc)]); }, r, c);
    for (int r = 0; r < m; ++r)
        for (int x = 0; x < m; ++x)
            for (int c = 0; c < 3; ++c)
                out[static_cast<size_t>((r * m + x) * 3 + c)] =
                    pass([&](int y, int cc) { return work[static_cast<size_t>((y * m + x) * 3 + cc)]; }, r, c);
    return out;
}

TEST_F(ResampleTest, WeightsAndSourceIndices)
{
    struct Row { double x; int weight; };
    const Row rows[] = {{0.0, 10000}, {1e-8, 10000}, {0.5, 5732}, {-0.5, 5732}, {1.0, 0}, {1.5, -636}, {2.5, -229}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_NEAR(LanczosWeight(r.x), r.weight, 1);
        // The integer weight is cut toward zero, not rounded: 0.5 gives 5731.6 and so 5731, which
        // is why the table above allows a difference of 1.
        EXPECT_EQ(LanczosWeight(r.x), static_cast<int>(std::trunc(10000 * Kernel(r.x))));
    }
    // 32 to 16: target 0 takes source 1 as its centre; the walk and the formula agree.
    EXPECT_EQ(ResampleSourceIndex(0, 32, 16), 1);
    for (int n : {16, 24, 32, 48})
        for (int m = 1; m <= n; ++m) {
            // Steps through the source without division: q gains n per target pixel and each m
            // taken from it advances p. For 32 to 16, q goes from -16 to 16, one step is taken,
            // and p is 1 for target 0.
            int q = -(n / 2), p = 0;
            for (int r = 0; r < m; ++r) {
                q += n;
                while (q >= m) {
                    q -= m;
                    ++p;
                }
                ASSERT_EQ(ResampleSourceIndex(r, n, m), p) << n << " " << m << " " << r;
            }
        }
}

TEST_F(ResampleTest, PicturesFollowTheFloatingPointFilter)
{
    std::mt19937 random(7);
    struct Row { int n, m; };
    for (const Row& size : {Row{32, 16}, Row{32, 24}, Row{32, 27}, Row{48, 16}, Row{16, 11}, Row{32, 32}}) {
        SCOPED_TRACE(testing::Message() << size.n << " to " << size.m);
        std::vector<std::uint8_t> src(static_cast<size_t>(Rgb24Stride(size.n) * size.n));
        for (auto& b : src)
            b = static_cast<std::uint8_t>(random());
        // A fill other than zero makes pixel bytes that the resampler fails to write likely to
        // show up in the comparison.
        std::vector<std::uint8_t> dst(static_cast<size_t>(Rgb24Stride(size.m) * size.m), 0xA5);
        ResampleImage24(src.data(), dst.data(), size.n, size.m);
        if (size.n == size.m) {
            EXPECT_EQ(dst, src) << "the same size is a byte copy";
            continue;
        }
        const std::vector<double> want = Reference(src, size.n, size.m);
        for (int y = 0; y < size.m; ++y)
            for (int x = 0; x < size.m * 3; ++x)
                ASSERT_NEAR(dst[static_cast<size_t>(y * Rgb24Stride(size.m) + x)],
                            want[static_cast<size_t>(y * size.m * 3 + x)], 1.0 + 1e-9)
                    << "row " << y << " byte " << x;
    }
}

TEST_F(ResampleTest, AUniformColourStaysAndATableServesEachPairOfSizes)
{
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(QColor(200, 10, 60));
    // 16 comes back after 27, so a return to an earlier size is covered too.
    for (int m : {16, 27, 16}) {
        const QImage out = ScaleSquareImage(red, m, true);
        ASSERT_EQ(out.size(), QSize(m, m));
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x)
                ASSERT_EQ(out.pixel(x, y), red.pixel(0, 0));
    }
    // The same target size from another source size gets its own weights: a 48 to 16 after a
    // 32 to 16 still follows the floating-point filter.
    std::vector<std::uint8_t> src(static_cast<size_t>(Rgb24Stride(48) * 48));
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>((i * 37) % 251);
    std::vector<std::uint8_t> dst(static_cast<size_t>(Rgb24Stride(16) * 16));
    std::vector<std::uint8_t> small(static_cast<size_t>(Rgb24Stride(32) * 32), 9);
    // Only the sizes of this call matter. It must come before the 48 to 16 call, which overwrites
    // its output and would go wrong if it reused the weights made for 32.
    ResampleImage24(small.data(), dst.data(), 32, 16);
    ResampleImage24(src.data(), dst.data(), 48, 16);
    const std::vector<double> want = Reference(src, 48, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_NEAR(dst[static_cast<size_t>(y * Rgb24Stride(16) + x)], want[static_cast<size_t>(y * 48 + x)], 1.0 + 1e-9);
}

}  // namespace
