#pragma once

#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/filters/QVLBiquad.h"

#include <memory>
#include <vector>

/**
    A bank of single-channel biquad modules, one per channel (audio thread).
    Owners design on channel 0, give the other channels its sections with
    copyFiltersFrom, and process each channel through its own module.
*/
template <typename T>
class QVLBiquadM : public QVLAudioBaseM
{
public:
    /** Builds numChannels modules into this bank's registry; throws std::bad_alloc. */
    QVLBiquadM(QVLAudioConfigM config, unsigned int maxSections, bool smoothed);
    /** Destroys the channel modules from the last to the first. */
    ~QVLBiquadM() override;

    /**
        Filters count samples of each of the first numBuffers channels in place
        (numBuffers ≤ the channel count), channel c through module c, the
        channels two at a time side by side.
    */
    void process(T* const* data, size_t numBuffers, unsigned int count) noexcept;

    std::vector<std::unique_ptr<QVLBiquad<T>>> channels;
};

extern template class QVLBiquadM<float>;
extern template class QVLBiquadM<double>;
