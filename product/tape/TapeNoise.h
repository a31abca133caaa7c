#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "dsp/noise/QVLNoiseSource.h"
#include "product/tape/QVLParameterRecord.h"
#include "product/tables/QVLTapeModeModel.h"
#include "product/tape/ResponseMapper.h"

#include <array>
#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    The by-products of a real tape machine that follow its saturation: hiss
    shaped like the chosen tape's, a modulation noise that follows the
    programme, and mains hum with the machine's harmonics (audio thread; built
    with the tape).

    The tape drives it between blocks: updateLevels() and
    updateMainsFrequency() take up its parameter records, advanceGains()
    advances the two gain smoothers and decides whether the block is active,
    takeOverMode() installs a machine's model at a mode change. The machine
    kernels add the modulation noise (Noise::processModulation into mOutput,
    only while active) and then the hiss and hum (process()).
*/
class TapeNoise : public QVLAudioBaseM
{
public:
    /** Noise generators: hiss spectrum, its shaping polynomial and filters, and the modulation noise. */
    class Noise : public QVLAudioBaseM
    {
    public:
        /** Throws std::bad_alloc. */
        explicit Noise(QVLAudioConfigM const& config);

        /** Takes up a model change: spectrum, shape, filters and modulation level. */
        void update() noexcept;
        /** output = n samples of noise coloured by, and multiplied with, the coloured programme. */
        void processModulation(QVLAudioBuffer<double> const& programme, QVLAudioBuffer<double>& output,
                               uint32_t n) noexcept;
        /** Takes up the model, then silences the equaliser and the registered filters. */
        void reset() noexcept override;

        bool modelChanged = true;
        bool firstUpdate = true;
        QVLNoiseSource noiseSource;
        QVLAudioBuffer<double> noiseBuffer;
        QVLAudioBuffer<double> signalCopy;
        std::unique_ptr<ResponseMapper> spectrumMapper;
        QVLFAMEQ<float, double> spectrumEq;
        QVLArray<double> spectrum;
        /** Highest power first, the order QVLSIMD::vPoly reads. */
        std::array<double, 4> shapeCoefficients{};
        QVLBiquadM<double> highPass;
        QVLTapeModeModel const* model = nullptr;
        QVLBiquadM<double> colourA;
        QVLBiquadM<double> colourB;
        QVLEasingFloat<double> level;

    private:
        void takeUpModel() noexcept;

        /** The modulation level the current model asks for. */
        double levelTarget = 0.0;
    };

    /** Mains hum: one 60 Hz period of the machine's hum in a table, read at the mains frequency. */
    class TapeHum : public QVLAudioBase
    {
    public:
        /** Throws std::bad_alloc. */
        explicit TapeHum(QVLAudioConfig const& config);

        /** Sets the phase to 0 and resets the registered children. */
        void reset() noexcept override;

        /** Table points per sample at mains frequency hz. */
        double incrementFor(double hz) const noexcept;
        /** Table = Σ 10^(dB / 20) · sin(n · ramp) over the model's harmonics. */
        void buildTable(QVLTapeModeModel const& model) noexcept;
        /** hum[i] = the table read at the gliding increment from phase on, for n samples. */
        double const* render(uint32_t n) noexcept;

        uint32_t tableLength;
        float frequency = 0.0f;
        double increment = 0.0;
        bool enabled = false;
        QVLEasingFloat<double> incrementSmoother;
        double phase = 0.0;
        QVLArray<double> table;
        QVLArray<double> ramp;
        QVLArray<double> positions;
    };

    /** Throws std::bad_alloc. */
    TapeNoise(QVLAudioConfigM const& config, QVLParameterMap* parameters,
              std::shared_ptr<QVLEasingFloat<double>> driveCompensation);
    ~TapeNoise() override;

    /** Clears mProducedOutput and resets the noise generators and the hum. */
    void reset() noexcept override;

    /** Adds n samples of hiss and hum to the programme while the block is active. */
    void process(QVLAudioBuffer<double>& programme, uint32_t n) noexcept;

    /** Restarts the hiss generator from seed and the hum from phase 0. */
    void reseed(uint32_t seed) noexcept;
    /**
        New gain targets when the amount (key 0), noise level (key 1, dB) or
        mix (key 4) changed. Throws std::out_of_range "map::at:  key not found"
        when one of them is missing.
    */
    void updateLevels();
    /**
        Glides the hum to the mains frequency of key 5 over half a second when
        it changed. Throws std::out_of_range "map::at:  key not found" when the
        key is missing.
    */
    void updateMainsFrequency();
    /** Advances both gains by n samples; an inactive block that produced output since its last reset is reset. */
    void advanceGains(uint32_t n) noexcept;
    /**
        Installs a machine's model (none for the wow-only mode) at a mode
        change: the hum at once at key 5's frequency, the model for the next
        update, the model level; then resets. Allocates nothing. Throws
        std::out_of_range "map::at:  key not found" when key 5 is missing.
    */
    void takeOverMode(QVLTapeModeModel const* model);

    QVLParameterMap* parameters;
    bool mActive = false;
    bool mProducedOutput = false;
    Noise mNoise;
    std::unique_ptr<TapeHum> mHum;

private:
    // The two gains ramp from wherever they are, also across resets.
    std::shared_ptr<QVLResetter> mGainRegistry;

public:
    QVLEasingFloat<double> mHissGain;
    QVLEasingFloat<double> mModulationGain;
    double mModelLevel = 1.0;
    QVLAudioBuffer<double> mOutput;
    std::shared_ptr<QVLEasingFloat<double>> mDriveCompensationSmoother;

private:
    void addHum(uint32_t n) noexcept;
    void applyHissGain(uint32_t n) noexcept;
};

} // namespace QVL0047AnalogTape
