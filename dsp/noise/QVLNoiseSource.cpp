#include "dsp/noise/QVLNoiseSource.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/vQVL_Platform.h"
#include "vector/vQVL_vsMul.h"

#include <algorithm>

namespace
{

constexpr double kTableTop = 2147483647.0;
constexpr double kCentre = 1073741823.0;
// The congruential step t → frac((t · kMultiplier + kIncrement) / kTableTop) · kTableTop,
// dividing by multiplying with the double nearest 1 / 2147483647.
constexpr double kMultiplier = 2147483629.0;
constexpr double kIncrement = 2147483587.0;
constexpr double kInverseTop = 4.656612875245797e-10;

} // namespace

QVLNoiseSource::QVLNoiseSource(uint32_t maxFrames, bool triangularNoise)
    : blockSize(maxFrames),
      triangular(triangularNoise ? 1 : 0),
      random(kDefaultSeed),
      valuesPerFrame(triangularNoise ? 2 : 1),
      scratch(valuesPerFrame * maxFrames, true),
      table(valuesPerFrame * maxFrames, true)
{
    reseed(kDefaultSeed);
    setScale(kDefaultScale);
}

void QVLNoiseSource::reseed(int seed) noexcept
{
    random.seed(static_cast<uint32_t>(seed));
    random.fill(table.data(), table.size(), 0.0, kTableTop);
    counter = 0;
}

void QVLNoiseSource::setLevel(double newLevel) noexcept
{
    level = newLevel;
    silent = level == 0.0 || scale == 0.0;
}

void QVLNoiseSource::setScale(double newScale) noexcept
{
    scale = newScale;
    silent = level == 0.0 || scale == 0.0;
}

void QVLNoiseSource::process(QVLAudioBuffer<double>& buffer, unsigned int frames, bool add) noexcept
{
    if (silent)
    {
        silence(buffer, frames, add);
        return;
    }
    if (table.empty()) // built for blocks of 0 frames: no noise to make, no table to draw into
        return;
    uint32_t const tableSize = table.size();
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        if (++counter >= tableSize)
            counter = 0;
        table[counter] = random.uniform(0.0, kTableTop);
        advanceTable(valuesPerFrame * frames);
        writeChannel(buffer.channels[c], frames, add);
    }
}

// A buffer's full length is numSamples, but a view reports 0 there: at least
// the frames asked for are cleared.
void QVLNoiseSource::silence(QVLAudioBuffer<double>& buffer, unsigned int frames, bool add) noexcept
{
    if (add)
        return;
    unsigned int const length = std::max(buffer.numSamples, frames);
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        vQVL_vClr(buffer.channels[c], length);
}

// The multiply-add is our own platform routine rather than a kernel: the table
// is state, and a kernel set that fused it would change every later block.
void QVLNoiseSource::advanceTable(unsigned int count) noexcept
{
    double* t = table.data();
    vQVL_vsMulsAdd(t, kMultiplier, kIncrement, t, count);
    vQVL_vsMul(t, kInverseTop, t, count);
    vQVL_vFrac(t, t, count);
    vQVL_vsMul(t, kTableTop, t, count);
}

void QVLNoiseSource::writeChannel(double* channel, unsigned int frames, bool add) noexcept
{
    double* s = scratch.data();
    vQVL_currentSIMD->vsAdd(table.data(), -kCentre, s, valuesPerFrame * frames);
    double gain = level * scale;
    if (triangular == 1)
    {
        gain *= 0.5;
        vQVL_vAdd(s, 2, s + 1, 2, s, 1, frames);
    }
    // Multiply, then add in a separate pass: each step rounds once on every kernel set.
    if (!add)
    {
        vQVL_vsMul(s, gain, channel, frames);
        return;
    }
    vQVL_vsMul(s, gain, s, frames);
    vQVL_currentSIMD->vAdd(s, channel, frames);
}
