#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/filters/QVLFilterType.h"

#include <cstdint>
#include <memory>

/**
    Multichannel Butterworth filter with a continuous order (audio thread;
    built on the thread that builds its owner). Two banks hold the even and
    the odd whole order that bracket the requested one, and the output mixes
    them by the fractional part; the mixing weight glides and each bank
    crossfades its own coefficient changes, so frequency and slope glide.
*/
template <typename T>
class QVLVSButterworth : public QVLAudioBaseM
{
public:
    /** Allocates everything processing needs; throws std::bad_alloc. */
    QVLVSButterworth(QVLAudioConfigM config, unsigned int maxOrder);

    /** Designs both banks for the orders around `order` (at most maxOrder) and glides the weight. */
    void setFrequencyAndOrder(double frequency, double order) noexcept;

    /** Filters count ≤ blockSize samples of one channel in place; call channel 0 first in each block. */
    void processChannel(double* data, unsigned int channel, unsigned int count) noexcept;

    std::unique_ptr<QVLBiquadM<double>> bankA;
    std::unique_ptr<QVLBiquadM<double>> bankB;
    QVLArray<double> scratch;
    QVLEasingFloat<double> crossfade;
    uint32_t maxOrder;
    QVLFilterType type = QVLFilterTypes::hpButterworth;

private:
    void designBank(QVLBiquadM<double>& bank, double frequency, double order) noexcept;
};

extern template class QVLVSButterworth<double>;
