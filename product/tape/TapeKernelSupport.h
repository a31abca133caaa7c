#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tape/ResponseMapper.h"
#include "product/tape/TapeNoise.h"

#include <array>
#include <cstdint>

namespace QVL0047AnalogTape
{

/** Steps both tape machine kernels share (audio thread). */
namespace TapeKernel
{

/** The amount's overdrive slope above 100 %: a' = kOverdriveSlope · a − (kOverdriveSlope − 1). */
constexpr double kOverdriveSlope = 1.7034609349399998;
/** The drive in dB that an amount of 200 % adds. */
constexpr double kFullDriveDb = 11.835466977964996;

/** Range and pace (full ranges per second) of an easing. */
void configure(QVLEasingFloat<double>& easing, double range, double ratePerSecond) noexcept;

/** x *= the easing, per sample while it moves, else by its value unless that is 1. */
void multiplyBy(QVLEasingFloat<double> const& easing, double* x, uint32_t n) noexcept;

/** The amount as the response scale reads it: steeper above 100 %. */
double responseAmount(double amount) noexcept;

/** response = the machine's response mapped onto the equaliser points, times scale; zeros without one. */
void mapResponse(ResponseMapper& mapper, std::array<double, 8192> const* machineResponse, double scale,
                 QVLArray<double>& response) noexcept;

/** Adds the modulation noise of an active noise block, scaled by its modulation gain, to the programme. */
void addModulationNoise(TapeNoise& noise, QVLAudioBuffer<double>& programme, uint32_t n) noexcept;

/** S = 8192 · 2^ceil(max(log2(fs / 48000), 0)): the machine equaliser's kernel length. */
uint32_t machineEqualiserSize(double sampleRate) noexcept;

} // namespace TapeKernel

} // namespace QVL0047AnalogTape
