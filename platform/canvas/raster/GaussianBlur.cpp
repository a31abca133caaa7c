#include "platform/canvas/raster/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace canvas_raster {

namespace {

// Blurs `count` values spaced `step` apart, starting at `data`; `scratch`
// holds at least `count` floats.
using Line = void (*)(uint8_t* data, int count, size_t step, const std::vector<float>& kernel,
                      const std::vector<int>& boxes, std::vector<float>& scratch);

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
    for (auto& v : k)
        v = static_cast<float>(v / sum);
    return k;
}

// Three odd box widths whose summed variance is closest to sigma^2: m boxes
// of width wl and 3 - m of width wl + 2, where wl is the odd width below the
// ideal sqrt(12 sigma^2 / 3 + 1).
std::vector<int> boxWidths(float sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, 3);
    return {m > 0 ? wl : wu, m > 1 ? wl : wu, m > 2 ? wl : wu};
}

void kernelLine(uint8_t* data, int count, size_t step, const std::vector<float>& kernel, const std::vector<int>&,
                std::vector<float>& scratch)
{
    const int radius = static_cast<int>(kernel.size() / 2);
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t>(i)] = data[static_cast<size_t>(i) * step];
    for (int i = 0; i < count; ++i) {
        const int lo = std::max(0, i - radius);
        const int hi = std::min(count - 1, i + radius);
        float sum = 0;
        for (int j = lo; j <= hi; ++j)
            sum += kernel[static_cast<size_t>(j - i + radius)] * scratch[static_cast<size_t>(j)];
        data[static_cast<size_t>(i) * step] = static_cast<uint8_t>(std::min(255.0f, sum + 0.5f));
    }
}

void boxLine(uint8_t* data, int count, size_t step, const std::vector<float>&, const std::vector<int>& boxes,
             std::vector<float>& scratch)
{
    // Running sums over a window centred on each value; the three passes
    // ping-pong between the two halves of the scratch line.
    float* a = scratch.data();
    float* b = scratch.data() + count;
    for (int i = 0; i < count; ++i)
        a[i] = data[static_cast<size_t>(i) * step];
    for (const int width : boxes) {
        const int r = width / 2;
        const float scale = 1.0f / static_cast<float>(width);
        double sum = 0;
        for (int j = 0; j <= std::min(r, count - 1); ++j)
            sum += a[j];
        for (int i = 0; i < count; ++i) {
            b[i] = static_cast<float>(sum) * scale;
            const int enter = i + r + 1;
            const int leave = i - r;
            if (enter < count)
                sum += a[enter];
            if (leave >= 0)
                sum -= a[leave];
        }
        std::swap(a, b);
    }
    for (int i = 0; i < count; ++i)
        data[static_cast<size_t>(i) * step] = static_cast<uint8_t>(std::min(255.0f, a[i] + 0.5f));
}

void blurAxis(uint8_t* mask, int lines, int count, size_t lineStep, size_t step, float sigma)
{
    if (!(sigma > 0) || count <= 0)
        return;
    const bool exact = sigma <= kLargestExactSigma;
    const std::vector<float> kernel = exact ? gaussianKernel(sigma) : std::vector<float>();
    const std::vector<int> boxes = exact ? std::vector<int>() : boxWidths(sigma);
    const Line line = exact ? kernelLine : boxLine;
    std::vector<float> scratch(static_cast<size_t>(2 * count));
    for (int l = 0; l < lines; ++l)
        line(mask + static_cast<size_t>(l) * lineStep, count, step, kernel, boxes, scratch);
}

}   // namespace

void blurMask(uint8_t* mask, int width, int height, size_t rowBytes, float sigmaX, float sigmaY)
{
    blurAxis(mask, height, width, rowBytes, 1, sigmaX);
    blurAxis(mask, width, height, 1, rowBytes, sigmaY);
}

int blurMargin(float sigma) { return sigma > 0 ? static_cast<int>(std::ceil(3.0f * sigma)) + 1 : 0; }

} // namespace canvas_raster
