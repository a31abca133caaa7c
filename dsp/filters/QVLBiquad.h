#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBase.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/filters/QVLFilterType.h"
#include "vector/vQVL_biquad.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/**
    One channel of IIR filtering built from filter descriptions (designed on
    the audio thread or before processing starts, processed on the audio
    thread). Coefficients are designed and kept in double and loaded into the
    cascade when they change.

    Unsmoothed, a change restarts the filter from silence. Smoothed, a change
    loads a second cascade and the output crossfades to it over about 0.15 s;
    a change made during a crossfade waits for it to end, and only the latest
    design is used. The first change after construction or reset() applies at
    once.
*/
template <typename T>
class QVLBiquad : public QVLAudioBase
{
public:
    /** Allocates everything processing needs; throws std::bad_alloc. */
    QVLBiquad(QVLAudioConfig config, unsigned int maxSections, bool smoothed);

    /** Every section pass-through, no sections designed. */
    void clearFilters() noexcept;
    /** Appends the sections of one design; together they must fit in maxSections. */
    void addFilter(QVLFilterSpec const& spec) noexcept;
    /** clearFilters, then addFilter for each filter in order. */
    void setFilterSpecs(QVLFilterSpec const* specs, size_t count) noexcept;
    /** Takes other's designed sections (the caller has cleared this module first). */
    void copyFiltersFrom(QVLBiquad<T> const& other) noexcept;

    /** Filters count ≤ blockSize samples in place. */
    void process(T* data, unsigned int count) noexcept;

    /**
        a.process(dataA, count) and b.process(dataB, count) with the same
        results; while neither is crossfading, both cascades run side by side.
    */
    static void processPair(QVLBiquad<T>& a, T* dataA, QVLBiquad<T>& b, T* dataB, unsigned int count) noexcept;

    /** Zeroes the filter state and arms the next change to apply at once; coefficients stay. */
    void reset() noexcept override;

    uint32_t maxSections;
    bool smoothed;
    uint32_t numSections = 0;
    QVLArray<double> coefficients;
    QVLArray<T> scratch;
    QVLDesignRows designRows;
    vQVL_biquad::Vectorized<T> currentCascade;
    vQVL_biquad::Vectorized<T> nextCascade;
    std::unique_ptr<QVLEasingFloat<T>> crossfade;
    bool dirty = false;

private:
    void processUnsmoothed(T* data, unsigned int count) noexcept;
    /** Readies the current cascade to filter a block alone, or returns false when a crossfade is due. */
    bool prepareSteadyBlock() noexcept;
    /** The bookkeeping after the current cascade has filtered a block alone. */
    void finishSteadyBlock() noexcept;
    void processSmoothed(T* data, unsigned int count) noexcept;
    void startCrossfade() noexcept;
    void crossfadeStep(T* data, unsigned int count) noexcept;
};

extern template class QVLBiquad<float>;
extern template class QVLBiquad<double>;
