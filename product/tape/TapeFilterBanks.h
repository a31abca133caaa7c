#pragma once

#include "dsp/filters/QVLBiquadM.h"
#include "dsp/filters/QVLFilterType.h"

#include <algorithm>
#include <cstddef>

namespace QVL0047AnalogTape
{

/** Designs channel 0 of a bank from `count` filter descriptions and gives every other channel its sections. */
inline void designAllChannels(QVLBiquadM<double>& bank, QVLFilterSpec const* specs, size_t count) noexcept
{
    bank.channels[0]->setFilterSpecs(specs, count);
    for (size_t c = 1; c < bank.channels.size(); ++c)
    {
        bank.channels[c]->clearFilters();
        bank.channels[c]->copyFiltersFrom(*bank.channels[0]);
    }
}

/** Every channel of a bank passes its input unchanged. */
inline void setPassThrough(QVLBiquadM<double>& bank) noexcept
{
    for (auto& channel : bank.channels)
        channel->clearFilters();
}

/** Runs n samples of each of the buffer's channels (up to the bank's count) through its own filter. */
template <typename Buffer>
void processAllChannels(QVLBiquadM<double>& bank, Buffer& buffer, uint32_t n) noexcept
{
    bank.process(buffer.channels.data(), std::min<size_t>(bank.channels.size(), buffer.numChannels), n);
}

} // namespace QVL0047AnalogTape
