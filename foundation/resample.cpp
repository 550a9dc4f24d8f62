#include "foundation/resample.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/host/globalreset.h"

namespace {

// Five weights per target index, for the source offsets -2 to +2.
using Taps = std::array<std::int16_t, 5>;

// The table stays between calls, keyed by both sizes: the same target size from another source
// size needs other weights.
struct WeightTable {
    int n = 0, m = 0;
    std::vector<Taps> weights;
};

WeightTable& Table()
{
    static WeightTable table;
    return table;
}

void ResetResampler()
{
    Table() = WeightTable{};
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetResampler);

const WeightTable& TableFor(int n, int m)
{
    WeightTable& t = Table();
    if (t.n == n && t.m == m)
        return t;
    t.n = n;
    t.m = m;
    t.weights.assign(static_cast<size_t>(m), Taps{});
    for (int r = 0; r < m; ++r) {
        const double centre = (r + 0.25) * n / m;
        const int p = ResampleSourceIndex(r, n, m);
        for (int s = -2; s <= 2; ++s)
            t.weights[static_cast<size_t>(r)][static_cast<size_t>(s + 2)] = LanczosWeight(p - centre + s);
    }
    return t;
}

// The horizontal pass keeps four more bits than a byte, so that the picture is rounded once at
// the end and stays within one step of the exact filter.
constexpr std::int32_t kWorkScale = 16;

// The weighted average of up to five samples, step elements apart, rounded to the nearest
// multiple of 1/scale and limited to 0 to 255 * kWorkScale.
template <typename Sample>
std::int32_t Filter(const Taps& w, const Sample* centre, std::ptrdiff_t step, int first, int last, std::int32_t scale)
{
    std::int32_t sum = 0, wsum = 0;
    for (int s = first; s <= last; ++s) {
        sum += w[static_cast<size_t>(s + 2)] * centre[s * step];
        wsum += w[static_cast<size_t>(s + 2)];
    }
    if (wsum <= 0)
        return 0;
    sum *= scale;
    const std::int32_t value = sum >= 0 ? (sum + wsum / 2) / wsum : -((-sum + wsum / 2) / wsum);
    return std::clamp(value, 0, 255 * kWorkScale);
}

}  // namespace

std::int16_t LanczosWeight(double x)
{
    if (std::fabs(x) < 1e-7)
        return 10000;
    const long double px = std::numbers::pi_v<long double> * x;
    const long double w = 20000.0L * std::sin(px) * std::sin(px / 2) / (px * px);
    return static_cast<std::int16_t>(std::trunc(w));
}

int ResampleSourceIndex(int r, int n, int m)
{
    // p(r) = floor(((r + 1) * n - n div 2) / m): the accumulator walk in one step.
    const long long q = static_cast<long long>(r + 1) * n - n / 2;
    return static_cast<int>(q >= 0 ? q / m : -((-q + m - 1) / m));
}

void ResampleImage24(const std::uint8_t* source, std::uint8_t* target, int n, int m)
{
    if (n <= 0 || m <= 0)
        return;
    const int sourceStride = Rgb24Stride(n);
    const int targetStride = Rgb24Stride(m);
    if (n == m) {
        std::memcpy(target, source, static_cast<size_t>(n) * static_cast<size_t>(sourceStride));
        return;
    }
    const WeightTable& t = TableFor(n, m);
    std::vector<std::int16_t> work(static_cast<size_t>(n) * static_cast<size_t>(m) * 3);
    const int workStride = m * 3;
    for (int r = 0; r < m; ++r) {
        const int p = ResampleSourceIndex(r, n, m);
        const int first = p > 1 ? -2 : -p;
        const int last = p < n - 2 ? 2 : n - 1 - p;
        const Taps& w = t.weights[static_cast<size_t>(r)];
        for (int y = 0; y < n; ++y)
            for (int c = 0; c < 3; ++c)
                work[static_cast<size_t>(y * workStride + r * 3 + c)] = static_cast<std::int16_t>(
                    Filter(w, source + y * sourceStride + p * 3 + c, 3, first, last, kWorkScale));
    }
    for (int r = 0; r < m; ++r) {
        const int p = ResampleSourceIndex(r, n, m);
        const int first = p > 1 ? -2 : -p;
        const int last = p < n - 2 ? 2 : n - 1 - p;
        const Taps& w = t.weights[static_cast<size_t>(r)];
        for (int x = 0; x < m * 3; ++x) {
            const std::int32_t v = Filter(w, work.data() + p * workStride + x, workStride, first, last, 1);
            target[r * targetStride + x] = static_cast<std::uint8_t>((v + kWorkScale / 2) / kWorkScale);
        }
    }
}

QImage ScaleSquareImage(const QImage& picture, int size, bool resample)
{
    const int n = picture.width();
    if (size <= 0 || picture.isNull())
        return QImage();
    if (!resample || n != picture.height() || n < size)
        return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    const QImage source = picture.convertToFormat(QImage::Format_BGR888);
    // QImage's 24-bit rows are padded to 4 bytes, as device-independent bitmap rows are.
    QImage target(size, size, QImage::Format_BGR888);
    ResampleImage24(source.constBits(), target.bits(), n, size);
    return target.convertToFormat(QImage::Format_RGB32);
}
