// A painted component's pixels going to the GPU: WMKTexture::upload of the
// 2-D layer's B, G, R, A rows into a GL_RGBA texture (GL_BGRA upload, no
// swizzle on our side), finished with glFinish, against a memcpy of the same
// bytes. On Mesa's software rasteriser the upload is a copy into the
// texture's own layout, so the ratio says what GL adds to the copy.
//
// Sizes: 201 x 81 (a 100 x 40 widget at render scale 2) and 1601 x 801 (a
// whole 800 x 400 layer at scale 2). Figures: microseconds per upload and
// the ratio to memcpy.

#include "bench/BenchSupport.h"
#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace texture_upload_bench {

namespace
{

void BM_textureUpload(benchmark::State& state)
{
    auto const width = static_cast<int>(state.range(0));
    auto const height = static_cast<int>(state.range(1));
    gl_test::GlTestContext gl(16, 16);
    if (! gl.valid())
    {
        state.SkipWithError("no EGL surfaceless context");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> copy(pixels.size());
    WMKTexture texture(width, height);

    auto const upload = [&] {
        texture.upload(pixels.data(), 0.0f, 0.0f);
        juce::gl::glFinish();
    };
    for (auto _ : state)
        upload();
    double const uploadNs = benchsupport::nanosecondsPerCall(upload, 20);
    double const memcpyNs = benchsupport::nanosecondsPerCall(
        [&] {
            std::memcpy(copy.data(), pixels.data(), pixels.size());
            benchsupport::keep(copy[copy.size() / 2]);
        },
        20);
    texture.releaseGPUResources();
    state.counters["us_per_upload"] = uploadNs * 1e-3;
    state.counters["vs_memcpy"] = uploadNs / memcpyNs;
}

} // namespace

BENCHMARK(BM_textureUpload)->ArgNames({ "w", "h" })->Args({ 201, 81 })->Args({ 1601, 801 })->Unit(benchmark::kMicrosecond);

} // namespace texture_upload_bench
