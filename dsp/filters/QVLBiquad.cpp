/*
 * Keeps designed coefficients apart from the cascade that filters, and lets a dirty flag carry a
 * change across at a later processed block. Design calls append normalised sections to one array
 * and raise the flag; process() then either reloads currentCascade or, when smoothed, loads
 * nextCascade and mixes both outputs until the crossfade settles. processPair() uses the separate
 * prepare and finish steps of a steady block so that two modules can share one filtering call. A
 * block may not exceed blockSize, the length of scratch.
 */
#include "dsp/filters/QVLBiquad.h"

#include "vector/QVLSIMD.h"
#include "platform/vdsp/vdsp.h"

#include <algorithm>

namespace
{

// Coefficients per section; 1 followed by four zeros makes a section pass its input through.
constexpr unsigned int kSectionLength = 5;
constexpr double kCrossfadeRate = 6.666666666666667; // full crossfades per second

/** d = a + w · (b − a) over n samples. */
void interpolate(float const* a, float const* b, float w, float* d, unsigned int n) noexcept
{
    vdsp::vintb(a, 1, b, 1, &w, d, 1, n);
}

void interpolate(double const* a, double const* b, double w, double* d, unsigned int n) noexcept
{
    vdsp::vintbD(a, 1, b, 1, &w, d, 1, n);
}

} // namespace

template <typename T>
QVLBiquad<T>::QVLBiquad(QVLAudioConfig config, unsigned int maxSections_, bool smoothed_)
    : QVLAudioBase(config),
      maxSections(maxSections_),
      smoothed(smoothed_),
      coefficients(kSectionLength * maxSections_, true),
      scratch(config.blockSize, true),
      designRows(maxSections_, QVLDesignRow{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}),
      currentCascade(maxSections_)
{
    if (smoothed)
    {
        nextCascade = vQVL_biquad::Vectorized<T>(maxSections);
        crossfade = std::make_unique<QVLEasingFloat<T>>(QVLAudioConfig{blockSize, sampleRate, makeChildren()});
        crossfade->setRange(T(1));
        // At 48 kHz the step is 1/7200, so a full fade takes 7200 samples, or 0.15 s.
        crossfade->setMaxStep(static_cast<T>(kCrossfadeRate / sampleRate));
        crossfade->resetPending = true;
    }
    clearFilters();
}

template <typename T>
void QVLBiquad<T>::clearFilters() noexcept
{
    coefficients.clear();
    for (uint32_t s = 0; s < maxSections; ++s)
        coefficients[kSectionLength * s] = 1.0;
    numSections = 0;
    dirty = true;
}

template <typename T>
void QVLBiquad<T>::addFilter(QVLFilterSpec const& spec) noexcept
{
    uint32_t const n = designBiquadCascade(designRows, spec.type, spec.invert, sampleRate, spec.frequency, spec.gainDb,
                                           spec.q, spec.order);
    // Writes behind the sections already stored: with two of them, the new ones start at index 10.
    normaliseDesignRows(designRows, n, coefficients.data() + kSectionLength * numSections);
    numSections += n;
    dirty = true;
}

template <typename T>
void QVLBiquad<T>::setFilterSpecs(QVLFilterSpec const* specs, size_t count) noexcept
{
    clearFilters();
    for (size_t i = 0; i < count; ++i)
        addFilter(specs[i]);
}

template <typename T>
void QVLBiquad<T>::copyFiltersFrom(QVLBiquad<T> const& other) noexcept
{
    numSections = other.numSections;
    // Sections beyond the copied ones keep this module's own values, which is why it has to be
    // cleared first.
    std::copy_n(other.coefficients.data(), kSectionLength * numSections, coefficients.data());
    dirty = true;
}

template <typename T>
void QVLBiquad<T>::process(T* data, unsigned int count) noexcept
{
    if (smoothed)
        processSmoothed(data, count);
    else
        processUnsmoothed(data, count);
}

template <typename T>
void QVLBiquad<T>::processPair(QVLBiquad<T>& a, T* dataA, QVLBiquad<T>& b, T* dataB, unsigned int count) noexcept
{
    // If b declines after a has loaded its design, a.process() finds dirty already lowered and
    // does not restart a again.
    if (!a.prepareSteadyBlock() || !b.prepareSteadyBlock())
    {
        a.process(dataA, count);
        b.process(dataB, count);
        return;
    }
    vQVL_biquad::Biquad<T>::processPair(a.currentCascade, dataA, b.currentCascade, dataB, count);
    a.finishSteadyBlock();
    b.finishSteadyBlock();
}

template <typename T>
bool QVLBiquad<T>::prepareSteadyBlock() noexcept
{
    if (smoothed)
        return !dirty && !crossfade->isEasing();
    if (dirty)
    {
        QVLBiquad<T>::reset(); // a new design starts from silence
        currentCascade.setCoefficients(numSections, coefficients.data());
        dirty = false;
    }
    return true;
}

template <typename T>
void QVLBiquad<T>::finishSteadyBlock() noexcept
{
    if (smoothed)
        crossfade->process(1); // a settled step: drops an armed jump
}

template <typename T>
void QVLBiquad<T>::processUnsmoothed(T* data, unsigned int count) noexcept
{
    // The result can be ignored, since an unsmoothed module is ready in every case.
    prepareSteadyBlock();
    currentCascade.process(data, count);
}

template <typename T>
void QVLBiquad<T>::processSmoothed(T* data, unsigned int count) noexcept
{
    // A running fade leaves dirty raised, so changes made meanwhile merge into one new crossfade
    // in the first block after it ends.
    if (!crossfade->isEasing())
    {
        if (!dirty)
        {
            currentCascade.process(data, count);
            finishSteadyBlock();
            return;
        }
        startCrossfade();
    }
    crossfadeStep(data, count);
}

template <typename T>
void QVLBiquad<T>::startCrossfade() noexcept
{
    nextCascade.setCoefficients(numSections, coefficients.data());
    // The new filter starts from silence while currentCascade keeps its state.
    nextCascade.clear();
    crossfade->jumpTo(T(0));
    crossfade->setTarget(T(1), T(0.25)); // jumps to 1 when a reset armed it
    dirty = false;
}

template <typename T>
void QVLBiquad<T>::crossfadeStep(T* data, unsigned int count) noexcept
{
    // Both cascades filter in place, so the new one needs its own copy of the input before the old
    // one overwrites data.
    std::copy_n(data, count, scratch.data());
    currentCascade.process(data, count);
    nextCascade.process(scratch.data(), count);
    crossfade->process(count);

    T const* w = crossfade->block.data();
    if (crossfade->isEasing())
    {
        vQVL_currentSIMD->vCrossfade(scratch.data(), data, w, data, count);
        return;
    }

    // Once settled, w[0] stands for the whole block: 1 takes the new output, 0 leaves the old one
    // in data, and 0.25 would give 0.75 old + 0.25 new.
    if (w[0] == T(1))
        std::copy_n(scratch.data(), count, data);
    else if (w[0] != T(0))
        interpolate(data, scratch.data(), w[0], data, count);
    currentCascade = nextCascade; // same capacity: copies without allocating
}

template <typename T>
void QVLBiquad<T>::reset() noexcept
{
    currentCascade.clear();
    if (smoothed)
    {
        nextCascade.clear();
        crossfade->resetPending = true;
    }
    QVLAudioBase::reset();
}

// The header declares these instances extern and the member bodies are here, so another sample
// type needs its own line.
template class QVLBiquad<float>;
template class QVLBiquad<double>;
