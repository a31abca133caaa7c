#include "product/tape/QVL0056SatOversampling.h"

#include "vector/vQVL.h"

#include <algorithm>
#include <cmath>

namespace QVL0056DSP
{

namespace
{

constexpr double kInternalRate = 705600.0;
// 100 dB stop band, pass band up to 10 kHz.
constexpr int32_t kConverterQuality = 8;

/** processSrc throws only on broken invariants; the audio thread skips the block rather than end the host. */
uint32_t convert(QVLSRC<float>& converter, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    if (!converter.mSetupSuccess || converter.maxSourceLength < n)
        return 0;
    uint32_t produced = 0;
    try
    {
        converter.processSrc(buffer, n, buffer, &produced);
    }
    catch (...)
    {
        return 0;
    }
    return produced;
}

} // namespace

template <typename T>
SatOversampling<T>::SatOversampling(uint32_t blockSize, double sampleRate, uint32_t converterChannels,
                                    uint32_t delayChannels)
    : factor(factorFor(sampleRate))
{
    converters.setup(blockSize, converterChannels, factor, kConverterQuality, sampleRate);
    dryDelay.prepare(delayChannels, blockSize, converters.latency);
}

template <typename T>
uint32_t SatOversampling<T>::factorFor(double sampleRate) noexcept
{
    double const e = std::log2(kInternalRate / sampleRate);
    if (!(e > 0.0))
        return 1;
    return 1u << static_cast<uint32_t>(std::round(e));
}

template <typename T>
void SatOversampling<T>::toFloat(QVLAudioBuffer<double> const& source, QVLAudioBuffer<T>& destination,
                                 uint32_t n) noexcept
{
    convertChannels(source, destination, n);
}

template <typename T>
void SatOversampling<T>::toDouble(QVLAudioBuffer<T> const& source, QVLAudioBuffer<double>& destination,
                                  uint32_t n) noexcept
{
    convertChannels(source, destination, n);
}

template <typename T>
uint32_t SatOversampling<T>::upsample(QVLAudioBuffer<T>& buffer, uint32_t n) noexcept
{
    return convert(converters.upConverter, buffer, n);
}

template <typename T>
uint32_t SatOversampling<T>::downsample(QVLAudioBuffer<T>& buffer, uint32_t m) noexcept
{
    return convert(converters.downConverter, buffer, m);
}

template <typename T>
void SatOversampling<T>::delayDry(QVLAudioBuffer<double>& dry, uint32_t n) noexcept
{
    dryDelay.write(dry, n);
    dryDelay.read(converters.latency, dry, n);
}

template <typename T>
bool SatOversampling<T>::accepts(uint32_t n) const noexcept
{
    auto const& up = converters.upConverter;
    auto const& down = converters.downConverter;
    return up.mSetupSuccess && n <= up.maxSourceLength && down.mSetupSuccess
           && static_cast<uint64_t>(n) * factor <= down.maxSourceLength;
}

template <typename T>
void SatOversampling<T>::passDry(QVLAudioBuffer<double>& dry, uint32_t n, float upResting, float downResting) noexcept
{
    delayDry(dry, n);
    converters.reset(upResting, downResting);
}

template <typename T>
void SatOversampling<T>::reset() noexcept
{
    converters.reset(0.0f, 0.0f);
    dryDelay.clear();
}

template class SatOversampling<float>;

} // namespace QVL0056DSP
