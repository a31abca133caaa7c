// The real-spectrum butterflies in AVX registers against the SSE ones: every
// size, so that whole vectors of eight, of four and the element-by-element
// tails all take part, must give the same bits.

#include "platform/vdsp/RealSpectrum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

using vdsp::Length;
namespace rs = vdsp::realspectrum;

bool processorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

std::vector<float> randomFloats(size_t n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = value(engine);
    return v;
}

bool sameBits(std::vector<float> const& a, std::vector<float> const& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

/** The halves the FFT layer uses (powers of two) and every count up to 80 besides. */
std::vector<Length> halves()
{
    std::vector<Length> h;
    for (Length n = 1; n <= 80; ++n)
        h.push_back(n);
    for (Length n = 128; n <= 4096; n *= 2)
        h.push_back(n);
    return h;
}

TEST(RealSpectrumAvx, ButterfliesGiveTheBitsOfTheNarrowOnes)
{
    if (!processorHasAvx())
        GTEST_SKIP() << "this processor has no AVX";
    for (Length half : halves())
    {
        SCOPED_TRACE("half = " + std::to_string(half));
        // Twiddles are read for k < half / 2; random ones test the arithmetic as well as any.
        auto const cosines = randomFloats(half, 1 + static_cast<unsigned>(half));
        auto const sines = randomFloats(half, 2 + static_cast<unsigned>(half));
        auto const z = randomFloats(2 * half + 2, 3 + static_cast<unsigned>(half));

        std::vector<float> re(half + 1, 7.0f), im(half + 1, 7.0f), wideRe(re), wideIm(im);
        rs::packForward<float>(z.data(), half, cosines.data(), sines.data(), re.data(), im.data(), 1);
        rs::packForwardAvx(z.data(), half, cosines.data(), sines.data(), wideRe.data(), wideIm.data());
        EXPECT_TRUE(sameBits(re, wideRe) && sameBits(im, wideIm)) << "pack";

        std::vector<float> c(2 * half + 2, 7.0f), wideC(c);
        rs::unpackInverse<float>(re.data(), im.data(), 1, half, cosines.data(), sines.data(), c.data());
        rs::unpackInverseAvx(re.data(), im.data(), half, cosines.data(), sines.data(), wideC.data());
        EXPECT_TRUE(sameBits(c, wideC)) << "unpack";
    }
}

// A scale given to the pack must give the bits of packing and then
// multiplying every value, on the narrow and on the wide butterflies, at the
// sizes the FFT layer packs (powers of two, which fill every bin).
TEST(RealSpectrumPack, ScaledPackIsThePackTimesTheScale)
{
    for (Length half = 1; half <= 4096; half *= 2)
    {
        SCOPED_TRACE("half = " + std::to_string(half));
        auto const cosines = randomFloats(half, 5 + static_cast<unsigned>(half));
        auto const sines = randomFloats(half, 6 + static_cast<unsigned>(half));
        auto const z = randomFloats(2 * half + 2, 7 + static_cast<unsigned>(half));
        std::vector<float> re(half + 1, 7.0f), im(half + 1, 7.0f);
        rs::packForward<float>(z.data(), half, cosines.data(), sines.data(), re.data(), im.data(), 1);
        for (float scale : {0.5f, 0.3f})
        {
            SCOPED_TRACE("scale = " + std::to_string(scale));
            std::vector<float> wantRe(re), wantIm(im);
            for (Length k = 0; k < half; ++k)
            {
                wantRe[k] = re[k] * scale;
                wantIm[k] = im[k] * scale;
            }
            std::vector<float> gotRe(half + 1, 7.0f), gotIm(half + 1, 7.0f);
            rs::packForward<float>(z.data(), half, cosines.data(), sines.data(), gotRe.data(), gotIm.data(), 1, scale);
            EXPECT_TRUE(sameBits(gotRe, wantRe) && sameBits(gotIm, wantIm)) << "narrow";
            if (!processorHasAvx())
                continue;
            std::vector<float> wideRe(half + 1, 7.0f), wideIm(half + 1, 7.0f);
            rs::packForwardAvx(z.data(), half, cosines.data(), sines.data(), wideRe.data(), wideIm.data(), scale);
            EXPECT_TRUE(sameBits(wideRe, wantRe) && sameBits(wideIm, wantIm)) << "wide";
        }
    }
}

} // namespace
