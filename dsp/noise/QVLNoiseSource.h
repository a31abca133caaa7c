#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/noise/QVLRandom.h"

#include <cstdint>

/**
    Seeded block-wise white noise, uniform or triangular (built with its owner,
    processed and reseeded on the audio thread).

    A table of values in [0, 2147483647) carries the noise from block to block:
    each block advances the values it uses by a multiplicative congruential
    step, and every channel first replaces one table value with a fresh draw
    from the generator. The same seed and the same calls give bit-identical
    noise.
*/
class QVLNoiseSource
{
public:
    /** The seed a new source starts from. */
    static constexpr int kDefaultSeed = 33333;
    /** The double nearest 1 / 1073741823: maps the centred table values to about ±1. */
    static constexpr double kDefaultScale = 9.313225754828403e-10;

    /** Noise of up to blockSize frames per call; triangular averages two uniform values per sample. Throws std::bad_alloc. */
    QVLNoiseSource(uint32_t blockSize, bool triangular);

    /** Restarts the noise from seed: a fresh table and counter 0. */
    void reseed(int seed) noexcept;

    /** Writes (add false) or adds frames ≤ blockSize samples of noise to every channel of buffer. */
    void process(QVLAudioBuffer<double>& buffer, unsigned int frames, bool add) noexcept;

    /** The noise gain; 0 silences the source without advancing it. */
    void setLevel(double newLevel) noexcept;
    /** The table-to-output factor; owners store their own amplitude here, already multiplied by kDefaultScale. */
    void setScale(double newScale) noexcept;
    double getLevel() const noexcept { return level; }
    double getScale() const noexcept { return scale; }
    bool isSilent() const noexcept { return silent; }
    /** Table position of the most recent fresh value. */
    uint32_t getCounter() const noexcept { return counter; }
    QVLArray<double> const& getTable() const noexcept { return table; }

private:
    void advanceTable(unsigned int count) noexcept;
    void writeChannel(double* channel, unsigned int frames, bool add) noexcept;
    void silence(QVLAudioBuffer<double>& buffer, unsigned int frames, bool add) noexcept;

    uint32_t blockSize;
    /** 1 for triangular noise, 0 for uniform. */
    int32_t triangular;
    QVLRandom random;
    uint32_t valuesPerFrame;
    double scale = kDefaultScale;
    double level = 1.0;
    bool silent = false;
    uint32_t counter = 0;
    QVLArray<double> scratch;
    QVLArray<double> table;
};
