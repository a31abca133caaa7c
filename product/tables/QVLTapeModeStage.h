#pragma once

#include "dsp/filters/QVLFilterType.h"
#include "product/tables/QVLTapeModeModel.h"

#include <array>
#include <optional>
#include <vector>

namespace QVL0047AnalogTape
{

/**
    Shape of the stereo width filter of a tape machine (any thread; a constant).
    With both flags set the tape container makes a first-order Butterworth
    high-pass at highPassHz and a first-order Butterworth low-pass at lowPassHz
    blended by lowPassBlend, and uses widthLevel as a gain.
*/
struct WidthShape
{
    double highPassHz = 0.0;
    bool highPassOn = false;
    double lowPassHz = 0.0;
    double lowPassBlend = 0.0;
    bool lowPassOn = false;
    double widthLevel = 0.0;
};

} // namespace QVL0047AnalogTape

/**
    The constants of one internal tape mode: drive compensation, level
    dynamics, frequency response, kernel drive, gain and low cut, transfer
    curve, equaliser, hiss and hum model and stereo width shape. The eleven
    stages are built once with the chain tables and then read without locks by
    the audio thread and the thread that builds DSP objects. A default-constructed
    stage is the wow-only mode: no response, curve, model or width shape.
*/
struct QVLTapeModeStage
{
    /** Drive compensation base at tape amount 100 %. */
    double compensationAt100 = 1.0;
    /** Drive compensation base at tape amount 200 %; interpolated from the one above by (amount - 1). */
    double compensationAt200 = 1.0;
    /** Depth scale of the level dynamics: depth target min(value x amount x mix, 1). */
    double levelDynamicsDepth = 0.0;
    /** Threshold base of the level dynamics. */
    double levelDynamicsBase = 0.0;
    /** Random span of the level dynamics, used as min(value, 1 - levelDynamicsBase). */
    double levelDynamicsSpan = 0.0;
    /** Magnitude response of the machine in dB, points 0 Hz to 48 kHz. */
    std::array<double, 8192> const* responseDb = nullptr;
    /** Base of the kernel's drive compensation exponent. */
    double driveExponentBase = 1.0;
    /** Kernel gain in dB, applied as 10^(value / 20). */
    double gainDb = 0.0;
    /** Corner of the kernel's low cut in Hz. */
    double lowCutHz = 0.0;
    /** Order of the kernel's low cut. */
    double lowCutOrder = 0.0;
    /** Eight-track kernel only: scale of the 320 Hz corner of its emphasis shelves. */
    std::optional<double> eightTrackEmphasisScale;
    /** Eight-track kernel only: gain of its 60 Hz low shelf in dB. */
    std::optional<double> eightTrackLowShelfDb;
    /** The kernel's transfer curve, one of tapeTransferCurves; point 2048 is input 0. */
    std::array<double, 4097> const* transferCurve = nullptr;
    /** The machine's equaliser, in order. */
    std::vector<QVLFilterSpec> machineFilters;
    /** Hiss and hum model. */
    QVLTapeModeModel const* noiseModel = nullptr;
    /** Stereo width filter shape. */
    QVL0047AnalogTape::WidthShape const* widthShape = nullptr;
};
