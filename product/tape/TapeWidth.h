#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBase.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquad.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tables/QVLTapeModeStage.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    Narrows the stereo image the way a cheap cassette machine does: the side
    signal is band-limited and lowered, blended in by the tape amount (audio
    thread; built with the tape). A mono tape has no stereo stage and passes
    everything unchanged.
*/
class TapeWidth : public QVLAudioBaseM
{
public:
    /** The mid/side stage of a two-channel tape. */
    class Stereo : public QVLAudioBase
    {
    public:
        /** Throws std::bad_alloc. */
        explicit Stereo(QVLAudioConfig const& config);

        /** Replaces the side filter by the shape's high-pass and blended low-pass. */
        void designSideFilter(WidthShape const& shape) noexcept;
        /** S += blend · (filtered, scaled S − S) on the mid/side form of channels 0 and 1. */
        void process(double* left, double* right, uint32_t n) noexcept;

        QVLBiquad<double> sideFilter;
        QVLArray<double> scratch;
        QVLEasingFloat<double> blend;
        double sideScale = 1.0;
        bool enabled = false;
        /** One design row, sized here so that a mode change designs without allocating. */
        QVLDesignRows designRows;

    private:
        void blendSide(double* side, uint32_t n) noexcept;
    };

    /** Throws std::bad_alloc. */
    explicit TapeWidth(QVLAudioConfigM const& config);

    /** Narrows channels 0 and 1 of the programme in place; nothing without an enabled stereo stage. */
    void process(QVLAudioBuffer<double>& programme, uint32_t n) noexcept;

    /** The blend's new target (0.25 ramp); nothing for a mono tape. */
    void setAmountTarget(double target) noexcept;
    /** Installs a mode's width shape (none: the stage is off), then resets. Allocates nothing. */
    void takeOverMode(WidthShape const* shape) noexcept;

    std::unique_ptr<Stereo> mStereo;
};

} // namespace QVL0047AnalogTape
