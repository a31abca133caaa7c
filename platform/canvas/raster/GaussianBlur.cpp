/*
 * Blurs an 8-bit mask in place: the bytes are copied into a plane of floats, blurred along rows,
 * then along columns, and rounded back. The two directions can be done one after the other because
 * a Gaussian is separable, and a direction whose sigma is not positive is skipped. Both passes
 * choose by kLargestExactSigma between convolving with a sampled kernel and averaging over three
 * boxes. The planes live in thread_local vectors, so blurs on different threads share no state.
 */
#include "platform/canvas/raster/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace canvas_raster {

namespace {

// Samples the bell at whole pixels out to three sigma: sigma 2 gives radius 6 and 13 taps. Sigma
// must be above 0, as the centre tap would otherwise compute 0 / 0; blurMask checks this before it
// calls either pass.
std::vector<float> gaussianKernel(float sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0f * sigma));
    std::vector<float> k(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-0.5 * i * i / (static_cast<double>(sigma) * sigma));
        k[static_cast<size_t>(i + radius)] = static_cast<float>(v);
        sum += v;
    }
    // Dividing by the sum makes the weights add up to 1, so a flat area keeps its level although
    // the tails are cut off.
    for (auto& v : k)
        v = static_cast<float>(v / sum);
    return k;
}

// Three odd box widths whose summed variance is closest to sigma^2: m boxes
// of width wl and 3 - m of width wl + 2, where wl is the odd width below the
// ideal sqrt(12 sigma^2 / 3 + 1).
std::vector<int> boxWidths(float sigma)
{
    // Sigma 2.5 gives ideal 5.1, so wl is 5 and wu is 7; mIdeal is 2.875, m rounds to 3, and the
    // widths 5, 5, 5 have the variance 3 * (25 - 1) / 12 = 6 against the wanted 6.25.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    // An odd box has a centre pixel, so a pass does not shift the mask by half a pixel.
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, 3);
    return {m > 0 ? wl : wu, m > 1 ? wl : wu, m > 2 ? wl : wu};
}

// The mask as floats, one row after another. The storage is kept per
// thread between blurs: fresh pages would cost more than the blur itself.
struct Plane {
    int width;
    int height;
    std::vector<float>& values;

    float* row(int y) { return values.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Along rows: each row convolved in a scratch line.
void blurRows(Plane& p, float sigma)
{
    std::vector<float> in(static_cast<size_t>(p.width));
    const int n = p.width;
    if (sigma <= kLargestExactSigma) {
        const std::vector<float> k = gaussianKernel(sigma);
        const int radius = static_cast<int>(k.size() / 2);
        for (int y = 0; y < p.height; ++y) {
            float* row = p.row(y);
            std::copy(row, row + n, in.begin());
            std::fill(row, row + n, 0.0f);
            // Tap by tap over the whole row, so that the inner loop runs in order.
            for (int j = -radius; j <= radius; ++j) {
                const float weight = k[static_cast<size_t>(j + radius)];
                const float* src = in.data();
                // The bounds keep x + j within 0..n - 1. Leaving out the taps beyond the ends
                // equals reading 0 there.
                for (int x = std::max(0, -j); x < std::min(n, n - j); ++x)
                    row[x] += weight * src[x + j];
            }
        }
        return;
    }
    for (int y = 0; y < p.height; ++y) {
        float* row = p.row(y);
        for (const int width : boxWidths(sigma)) {
            // A running sum over the window centred on each value.
            const int r = width / 2;
            const float scale = 1.0f / static_cast<float>(width);
            std::copy(row, row + n, in.begin());
            double sum = 0;
            // For width 5, r is 2 and the sum starts with values 0 to 2. It is still scaled by
            // 1/5, which counts the two missing values as 0.
            for (int j = 0; j <= std::min(r, n - 1); ++j)
                sum += in[static_cast<size_t>(j)];
            for (int x = 0; x < n; ++x) {
                row[x] = static_cast<float>(sum) * scale;
                // Slides the window on to x + 1. Both values come from the copy, because the row
                // has already been overwritten up to x.
                if (x + r + 1 < n)
                    sum += in[static_cast<size_t>(x + r + 1)];
                if (x - r >= 0)
                    sum -= in[static_cast<size_t>(x - r)];
            }
        }
    }
}

// Along columns, a whole row at a time, so that memory is read in order.
void blurColumns(Plane& p, float sigma)
{
    const int n = p.height;
    const auto w = static_cast<size_t>(p.width);
    thread_local std::vector<float> copy;
    copy = p.values;
    Plane in{p.width, p.height, copy};
    if (sigma <= kLargestExactSigma) {
        const std::vector<float> k = gaussianKernel(sigma);
        const int radius = static_cast<int>(k.size() / 2);
        for (int y = 0; y < n; ++y) {
            float* out = p.row(y);
            std::fill(out, out + w, 0.0f);
            for (int j = std::max(0, y - radius); j <= std::min(n - 1, y + radius); ++j) {
                const float weight = k[static_cast<size_t>(j - y + radius)];
                const float* src = in.row(j);
                for (size_t x = 0; x < w; ++x)
                    out[x] += weight * src[x];
            }
        }
        return;
    }
    std::vector<float> sum(w);
    for (const int width : boxWidths(sigma)) {
        const int r = width / 2;
        const float scale = 1.0f / static_cast<float>(width);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int j = 0; j <= std::min(r, n - 1); ++j) {
            const float* src = in.row(j);
            for (size_t x = 0; x < w; ++x)
                sum[x] += src[x];
        }
        for (int y = 0; y < n; ++y) {
            float* out = p.row(y);
            for (size_t x = 0; x < w; ++x)
                out[x] = sum[x] * scale;
            if (y + r + 1 < n) {
                const float* enter = in.row(y + r + 1);
                for (size_t x = 0; x < w; ++x)
                    sum[x] += enter[x];
            }
            if (y - r >= 0) {
                const float* leave = in.row(y - r);
                for (size_t x = 0; x < w; ++x)
                    sum[x] -= leave[x];
            }
        }
        // The members are references, so this exchanges the two vectors' buffers without copying:
        // the output of this pass becomes the input of the next. Row pointers must be fetched
        // again afterwards.
        std::swap(in.values, p.values);
    }
    // The last swap in the loop left the finished plane in `in`; this one brings it back to p,
    // where blurMask reads it.
    std::swap(in.values, p.values);
}

}   // namespace

void blurMask(uint8_t* mask, int width, int height, size_t rowBytes, float sigmaX, float sigmaY)
{
    if (width <= 0 || height <= 0 || (!(sigmaX > 0) && !(sigmaY > 0)))
        return;
    thread_local std::vector<float> values;
    values.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    Plane p{width, height, values};
    for (int y = 0; y < height; ++y)
        std::copy(mask + static_cast<size_t>(y) * rowBytes, mask + static_cast<size_t>(y) * rowBytes + width, p.row(y));
    if (sigmaX > 0)
        blurRows(p, sigmaX);
    if (sigmaY > 0)
        blurColumns(p, sigmaY);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = mask + static_cast<size_t>(y) * rowBytes;
        const float* row = p.row(y);
        // Adding 0.5 before truncating rounds to nearest, so 99.6 becomes 100. The clamp keeps the
        // conversion to a byte in range if rounding errors carry a value slightly past either end.
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>(std::clamp(row[x] + 0.5f, 0.0f, 255.0f));
    }
}

int blurMargin(float sigma) { return sigma > 0 ? static_cast<int>(std::ceil(3.0f * sigma)) + 1 : 0; }

} // namespace canvas_raster
