/*
 * Gives a Butterworth filter a fractional order by running two banks of neighbouring whole orders
 * and mixing their outputs. setFrequencyAndOrder() designs the banks and sets the target weight;
 * processChannel() filters one channel through both and blends with weights shared by all
 * channels.
 */
#include "dsp/filters/QVLVSButterworth.h"

#include "dsp/filters/QVLFilterType.h"
#include "vector/QVLSIMD.h"
#include "platform/vdsp/vdsp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kCrossfadeRate = 6.666666666666667; // full swings per second
}

template <typename T>
QVLVSButterworth<T>::QVLVSButterworth(QVLAudioConfigM config, unsigned int maxOrder_)
    : QVLAudioBaseM(config),
      scratch(config.blockSize, true),
      crossfade(QVLAudioConfig{config.blockSize, config.sampleRate, makeChildren()}),
      maxOrder(maxOrder_)
{
    QVLAudioConfigM const bankConfig{blockSize, sampleRate, children, numChannels};
    // A second-order section covers two orders, so a maxOrder of 5 needs three.
    auto const sections = static_cast<unsigned int>(std::ceil(maxOrder * 0.5));
    bankA = std::make_unique<QVLBiquadM<double>>(bankConfig, sections, true);
    bankB = std::make_unique<QVLBiquadM<double>>(bankConfig, sections, true);
    crossfade.setRange(1.0);
    crossfade.setMaxStep(kCrossfadeRate / sampleRate);
    crossfade.resetPending = true;
}

template <typename T>
void QVLVSButterworth<T>::setFrequencyAndOrder(double frequency, double order) noexcept
{
    // At or above maxOrder, n is maxOrder − 1 and frac is 1, so the upper bank plays alone.
    double const n = order < maxOrder ? std::trunc(order) : static_cast<double>(maxOrder) - 1.0;
    double const frac = std::min(order - n, 1.0);

    // bankA always holds the even order, bankB the odd one.
    bool const even = std::fmod(n, 2.0) == 0.0;
    designBank(*bankA, frequency, even ? n : n + 1.0);
    designBank(*bankB, frequency, even ? n + 1.0 : n);
    // The weight is bankA's share: order 2.25 gives orders 2 and 3 with 0.75, order 3.25 gives 4
    // and 3 with 0.25. A bank changes its order where its share is 0.
    crossfade.setTarget(even ? 1.0 - frac : frac, 0.25);
}

template <typename T>
void QVLVSButterworth<T>::designBank(QVLBiquadM<double>& bank, double frequency, double order) noexcept
{
    QVLBiquad<double>& first = *bank.channels[0];
    first.clearFilters();
    first.addFilter(QVLFilterSpec{frequency, 0.0, 0.0, order, type, false});
    for (size_t c = 1; c < bank.channels.size(); ++c)
    {
        bank.channels[c]->clearFilters();
        bank.channels[c]->copyFiltersFrom(first);
    }
}

template <typename T>
void QVLVSButterworth<T>::processChannel(double* data, unsigned int channel, unsigned int count) noexcept
{
    // The weights advance once per block, and the other channels reuse them.
    if (channel == 0)
        crossfade.process(count);

    // The copy comes first because bankA overwrites data in place.
    std::copy_n(data, count, scratch.data());
    QVLBiquad<double>::processPair(*bankA->channels[channel], data, *bankB->channels[channel], scratch.data(), count);

    double const* w = crossfade.block.data();
    if (crossfade.isEasing())
    {
        vQVL_currentSIMD->vCrossfade(data, scratch.data(), w, data, count);
        return;
    }

    if (w[0] == 0.0)
        std::copy_n(scratch.data(), count, data);
    else if (w[0] != 1.0)
        vdsp::vintbD(scratch.data(), 1, data, 1, &w[0], data, 1, count);
}

template class QVLVSButterworth<double>;
