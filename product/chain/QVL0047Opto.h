#pragma once

#include "product/tape/QVL0047GainComputer.h"
#include "product/tape/QVL0047GainTrack.h"
#include "product/tape/QVL0056SatOversampling.h"
#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/buffers/QVLDelay.h"
#include "dsp/smoothing/QVLEasingFloat.h"

#include <cstdint>
#include <memory>

/**
    The optical-style compressor/limiter (built with the product DSP, set and
    processed on the audio thread).

    It raises its input by an amount-dependent make-up, follows the raised
    level into a smoothed per-sample gain (at the host rate, or oversampled in
    HQ), scales the reduction by the amount and the mix, folds in a
    drive-dependent correction, applies the result and writes it into the gain
    tracks for the meters. Before the saturators it can also apply its gain
    alone and hand back gain × make-up, which the chain divides out after
    them.
*/
class QVL0047Opto
{
public:
    /** "Opto Mode" choices. */
    enum Mode
    {
        compressor = 0,
        limiter = 1,
    };

    /**
        hq: the detector oversamples, and saturatorLatency (the tube's plus the
        tape's latency, in samples) is how long the gain handed back in the SAT
        position is held so that it meets the signal after the saturators.
        Throws std::bad_alloc or the converters' set-up errors.
    */
    QVL0047Opto(QVLAudioConfigM const& config, bool hq, uint32_t saturatorLatency);

    /** "Opto On/Off" × "Opto Amount" × 0.01: up to 1 the depth, above 1 also 18 dB of make-up per unit. */
    void setAmount(double a) noexcept;
    /** The mix fraction; 1 in the SAT position. */
    void setMix(double mix) noexcept;
    /** An "Opto Mode" choice; anything but "COMP" limits. */
    void setMode(double choice) noexcept;
    /** The opto drive g in dB after a "Drive" change, gliding over the drive's remaining ramp of milliseconds (at once for 0). */
    void setDriveCompensation(double g, double milliseconds) noexcept;
    /** The opto drive g in dB after any other change, gliding over 0.15 s. */
    void glideDriveCompensation(double g) noexcept;

    /**
        Runs n samples. gainOnly (the SAT position): the VU track is left
        alone and `gain` is left holding gain × make-up for the chain to divide
        by after the saturators. Either track may be null.
    */
    void process(QVLAudioBuffer<double>& signal, QVL0047GainTrack* vuTrack, QVL0047GainTrack* optoTrack, uint32_t n,
                 bool gainOnly) noexcept;
    void reset() noexcept;

    /** The latency the stage adds to the signal: the wrapper's in HQ, else 0. */
    uint32_t latency() const noexcept;

    /** The settings as the last setters left them, for the chain's drive compensation. */
    struct Settings
    {
        /** What setAmount was given. */
        double rawAmount;
        /** The depth the amount eases to: the raw amount up to 1. */
        double amountTarget;
        double mixTarget;
        /** 1 for "COMP", 0 for "LIMIT". */
        double modeFlag;
    };
    Settings settings() const noexcept { return {rawAmount, amount.target, mix.target, modeFlag}; }
    /** The make-up gain the amount eases to: 1 up to amount 1, then 18 dB per unit above it. */
    double makeupTarget() const noexcept { return makeup.target; }

    /** The stage worked in the last block; the chain's correction and SAT division depend on it. */
    bool isActive() const noexcept { return active; }
    /**
        The per-channel gain of the last active block. After a gainOnly
        block it holds gain × make-up, delayed by the saturators' latency,
        for the chain to divide by.
    */
    QVLAudioBuffer<double> const& appliedGain() const noexcept { return gain; }
    /** The drive-dependent correction R of the last active block (see computeCorrection), one value per sample. */
    QVLArray<double> const& driveCorrection() const noexcept { return correction; }
    /** The drive compensation is still gliding towards its last target. */
    bool isDriveGliding() const noexcept { return drive.isEasing(); }
    uint32_t channelCount() const noexcept { return numChannels; }

private:
    uint32_t numChannels;
    bool active = false;
    std::unique_ptr<QVL0047GainComputer> follower;
    /** The HQ detector, in single precision at the oversampled rate. */
    std::unique_ptr<QVL0047BasicGainComputer<float>> oversampledFollower;
    /** The per-channel gain applied to the signal. */
    QVLAudioBuffer<double> gain;
    /** The gain scaled by the mix, for the meters. */
    QVLAudioBuffer<double> mixedGain;
    QVLAudioBuffer<float> upsampled;
    QVLEasingFloat<double> makeup;
    QVLEasingFloat<double> modeExponent;
    QVLEasingFloat<double> drive;
    QVLEasingFloat<double> driveExponent;
    /** The drive-dependent correction R (see computeCorrection), which the chain also applies at its end. */
    QVLArray<double> correction;
    std::unique_ptr<QVLDelay<double>> saturatorDelay;
    std::unique_ptr<QVL0056DSP::SatOversampling<float>> oversampling;

    bool shouldBeActive() const noexcept;
    void settle() noexcept;
    void detect(QVLAudioBuffer<double>& signal, uint32_t n) noexcept;
    void detectOversampled(QVLAudioBuffer<double>& signal, uint32_t n) noexcept;
    void scaleByAmount(bool mixPath, uint32_t n) noexcept;
    void meter(QVL0047GainTrack* track, QVLAudioBuffer<double> const& meterGain, uint32_t n) noexcept;
    void computeCorrection(uint32_t n) noexcept;
    void applyCorrectionAndMix(bool mixPath, uint32_t n) noexcept;
    void holdGainForSaturators(uint32_t n) noexcept;
    void restartDetector() noexcept;
    double driveExponentTarget(double g) const noexcept;

    QVLEasingFloat<double> amount;
    QVLEasingFloat<double> mix;
    /** 1 for "COMP", 0 for "LIMIT". */
    double modeFlag = 0.0;
    double rawAmount = 1.0;
    QVLArray<float> meterScratch;
    QVLArray<double> work;
};
