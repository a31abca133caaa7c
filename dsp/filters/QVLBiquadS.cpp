/*
 * Filters a multichannel buffer with settings that can change while it runs. setFilter stores the
 * request and either jumps or ramps the easings; process then designs coefficients from the eased
 * values and runs the per-sample cascades until no easing is moving. After that, settle hands the
 * coefficients and delays to the block cascades, which do the work while the settings stay put.
 * The active flag tells which set of cascades holds the live delays, so a switch between the two
 * must carry the delays over or clear them. In two-stage operation, neighbouring orders run in
 * parallel and are mixed by stageWeight.
 */
#include "dsp/filters/QVLBiquadS.h"

#include "vector/QVLSIMD.h"
#include "platform/vdsp/vdsp.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace
{

constexpr double kLogFrequencyRange = 4.605170185988092; // ln 100: two decades
constexpr double kLogFrequencyRate = 9.210340371976184;  // ln 10000 per second
constexpr double kGainRange = 18.0;
constexpr double kGainRate = 36.0; // dB per second
constexpr double kQRange = 18.0;
constexpr double kQRate = 36.0; // per second
// The order is eased as ln(order + 1), so ln 17 spans orders 0 to 16.
constexpr double kLogOrderRange = 2.833213344056216; // ln 17
constexpr double kLogOrderRate = 2.833213344056216;  // per second
constexpr double kRampTime = 0.25;
constexpr uint32_t kTransformExp = 1;
constexpr unsigned int kSectionLength = 5;
constexpr double kPassThrough[kSectionLength] = {1.0, 0.0, 0.0, 0.0, 0.0};

/** out = b + w · (a − b) over n samples. */
template <typename T>
void mix(T const* b, T const* a, double w, T* out, unsigned int n) noexcept
{
    if constexpr (std::is_same_v<T, float>)
    {
        float const weight = static_cast<float>(w);
        vdsp::vintb(b, 1, a, 1, &weight, out, 1, n);
    }
    else
    {
        vdsp::vintbD(b, 1, a, 1, &w, out, 1, n);
    }
}

bool isEven(double order)
{
    return std::fmod(order, 2.0) == 0.0;
}

} // namespace

template <typename T>
QVLBiquadS<T>::Stage::Stage(uint32_t channels, uint32_t sections) : numChannels(channels), capacity(sections)
{
    blockCascades.reserve(channels);
    sampleCascades.reserve(channels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        blockCascades.emplace_back(sections);
        sampleCascades.emplace_back(sections);
    }
    // The sets start as one pass-through section, so an interpolation that begins before any
    // design starts from a filter that changes nothing.
    for (Coefficients* set : {&targetCoefficients, &previousCoefficients, &interpolatedCoefficients})
    {
        set->values = QVLArray<double>(kSectionLength, true);
        std::copy_n(kPassThrough, kSectionLength, set->values.data());
        set->count = 1;
    }
}

template <typename T>
QVLBiquadS<T>::QVLBiquadS(QVLAudioConfigM config)
    : QVLAudioBaseM(config),
      orderValues(config.blockSize, true),
      stageWeights(config.blockSize, true),
      spec{0.0, 0.0, 0.0, 0.0, QVLFilterTypes::passthrough, false},
      stageA(config.numChannels, sectionsPerStage),
      stageB(config.numChannels, sectionsPerStage),
      designRows(1, QVLDesignRow{1.0, 0.0, 0.0, 1.0, 0.0, 0.0})
{
    // Must come before the makeEasing calls, which pass children on to each easing.
    makeChildren();
    stageBInput = std::make_unique<QVLAudioBuffer<T>>(numChannels, blockSize);

    // The rates are per second and the step is per sample: 36 dB per second at 48000 Hz gives
    // 0.00075 dB.
    frequencyEasing = makeEasing(kLogFrequencyRange, kLogFrequencyRate / sampleRate);
    frequencyEasing->addTransform(kTransformExp);
    gainEasing = makeEasing(kGainRange, kGainRate / sampleRate);
    qEasing = makeEasing(kQRange, kQRate / sampleRate);
    orderEasing = makeEasing(kLogOrderRange, kLogOrderRate / sampleRate);
    // The block then holds order + 1, from which processTwoStage subtracts 1; an eased value of 0
    // therefore means order 0.
    orderEasing->addTransform(kTransformExp);
    orderEasing->setClamps(0.0, std::nullopt);
}

template <typename T>
QVLBiquadS<T>::~QVLBiquadS() = default;

template <typename T>
std::unique_ptr<QVLEasingFloat<double>> QVLBiquadS<T>::makeEasing(double range, double maxStep)
{
    auto easing = std::make_unique<QVLEasingFloat<double>>(QVLAudioConfig{blockSize, sampleRate, children});
    easing->setRange(range);
    easing->setMaxStep(maxStep);
    easing->resetPending = true;
    return easing;
}

// Settings ---------------------------------------------------------------------

template <typename T>
void QVLBiquadS<T>::setFilter(QVLFilterType type, double frequency, double gainDb, double q) noexcept
{
    // The limit is applied before the comparison, so at 48000 Hz requests for 25000 and 30000 Hz
    // both become 23760 Hz and count as the same setting.
    double const fc = std::min(frequency, 0.5 * sampleRate * 0.99);
    if (fc == spec.frequency && gainDb == spec.gainDb && spec.order == 0.0 && type == spec.type && q == spec.q)
        return;

    QVLFilterType const previousType = spec.type;
    spec = {fc, gainDb, q, 0.0, type, false};
    // The floor of 1 Hz keeps the logarithm finite for a zero or negative frequency; spec still
    // keeps the unfloored value.
    double const logFrequency = std::log(std::max(fc, 1.0));

    // A new type is not ramped to: the easings jump and the per-sample cascades start from cleared
    // delays. That is why this branch returns before the delay copy below, which would bring back
    // the old type's state.
    if (type != previousType)
    {
        jumpEasings(logFrequency, gainDb, q);
        for (Stage* stage : {&stageA, &stageB})
            for (auto& cascade : stage->sampleCascades)
                cascade.clear();
        twoStage = false;
        active = true;
        return;
    }

    rampEasings(logFrequency, gainDb, q);
    // When already active, the per-sample cascades hold the newest delays, and copying from the
    // block cascades would overwrite them with older ones.
    if (active)
        return;
    // The per-sample cascades continue from where the block cascades stopped.
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        stageA.sampleCascades[c].copyDelays(stageA.blockCascades[c]);
        if (twoStage)
            stageB.sampleCascades[c].copyDelays(stageB.blockCascades[c]);
    }
    active = true;
}

template <typename T>
void QVLBiquadS<T>::jumpEasings(double logFrequency, double gainDb, double q) noexcept
{
    // The frequency is passed as its logarithm, because the easing's exp transform turns it back
    // into Hz.
    frequencyEasing->jumpTo(logFrequency);
    gainEasing->jumpTo(gainDb);
    qEasing->jumpTo(q);
    orderEasing->jumpTo(0.0);
}

template <typename T>
void QVLBiquadS<T>::rampEasings(double logFrequency, double gainDb, double q) noexcept
{
    frequencyEasing->setTarget(logFrequency, kRampTime);
    gainEasing->setTarget(gainDb, kRampTime);
    qEasing->setTarget(q, kRampTime);
    orderEasing->setTarget(0.0, kRampTime);
}

// Clears the delays of both kinds of cascade, so no earlier signal is carried on whichever kind
// runs next. The settings, the designed coefficients and the active flag stay as they are.
template <typename T>
void QVLBiquadS<T>::reset() noexcept
{
    for (Stage* stage : {&stageA, &stageB})
    {
        for (auto& cascade : stage->blockCascades)
            cascade.clear();
        for (auto& cascade : stage->sampleCascades)
            cascade.clear();
    }
    for (auto* easing : {frequencyEasing.get(), gainEasing.get(), qEasing.get(), orderEasing.get()})
        easing->resetPending = true;
    QVLAudioBaseM::reset();
}

// Design -----------------------------------------------------------------------

template <typename T>
void QVLBiquadS<T>::designStage(Stage& stage, double frequency, double gainDb, double q, double order) noexcept
{
    // Remembers the last design's inputs, compared exactly, so per-sample callers pay for a new
    // design only when a value has really moved.
    DesignedSettings& done = stage.designedSettings;
    if (frequency == done.frequency && gainDb == done.gainDb && q == done.q && order == done.order
        && spec.type == done.type)
        return;

    // Another order can mean another number of sections, so delays gathered under the old order
    // are dropped.
    if (order != done.order)
        for (auto& cascade : stage.sampleCascades)
            cascade.clear();

    Coefficients& target = stage.targetCoefficients;
    // Must precede the design: one that returns no sections writes nothing, and the previous
    // filter's values would otherwise remain.
    std::copy_n(kPassThrough, kSectionLength, target.values.data());
    target.count = 1;
    done = {frequency, gainDb, q, order, spec.type};

    // A design without sections (pass-through, Butterworth of order 0) keeps
    // the pass-through values, which interpolation may still load.
    target.count = designBiquadCascade(designRows, spec.type, false, sampleRate, frequency, gainDb, q, order);
    normaliseDesignRows(designRows, target.count, target.values.data());
}

// Chooses which orders to design for one sample's settings. A single stage takes the whole part of
// the order; two stages take the whole orders on either side of it, and stageWeight becomes stage
// A's share in the mix.
template <typename T>
void QVLBiquadS<T>::designForSample(double frequency, double gainDb, double q, double order) noexcept
{
    if (!twoStage)
    {
        designStage(stageA, frequency, gainDb, q, std::trunc(order));
        return;
    }

    // Stage A holds the even and stage B the odd one of the orders m and m + 1.
    double const k = static_cast<double>(sectionsPerStage);
    // From order 2k upwards m stays at 2k − 1 and the fraction is capped at 1, so stage A holds
    // order 2k with its full weight and no higher order is designed.
    double const m = (0.5 * order >= k) ? 2.0 * k - 1.0 : std::trunc(order);
    double const fraction = std::min(order - m, 1.0);
    // Order 2.25 puts 2 in stage A and 3 in stage B with weight 0.75; order 3.25 puts 4 in A and
    // keeps 3 in B with weight 0.25. On reaching order 3, A moves from 2 to 4 just as its weight
    // is 0, so the redesign and its cleared delays are not heard in the mix.
    if (isEven(m))
    {
        designStage(stageA, frequency, gainDb, q, m);
        designStage(stageB, frequency, gainDb, q, m + 1.0);
        stageWeight = 1.0 - fraction;
    }
    else
    {
        designStage(stageA, frequency, gainDb, q, m + 1.0);
        designStage(stageB, frequency, gainDb, q, m);
        stageWeight = fraction;
    }
}

// Processing -------------------------------------------------------------------

template <typename T>
void QVLBiquadS<T>::process(QVLAudioBuffer<T>& io, unsigned int n) noexcept
{
    // At rest the easings are not advanced and nothing is designed; the block cascades run with
    // the coefficients settle gave them.
    if (!active)
    {
        processAtRest(io, n);
        return;
    }

    frequencyEasing->process(n);
    gainEasing->process(n);
    qEasing->process(n);
    // The order easing is advanced only inside processTwoStage, the one path that reads it.
    if (twoStage)
        processTwoStage(io, n);
    else if (updateInterval == 0)
        processEverySample(io, n);
    else
        processInterpolated(io, n);
}

template <typename T>
void QVLBiquadS<T>::processAtRest(QVLAudioBuffer<T>& io, unsigned int n) noexcept
{
    if (!twoStage)
    {
        for (uint32_t c = 0; c < io.numChannels; ++c)
            stageA.blockCascades[c].process(io.channels[c], n);
        return;
    }

    // Stage A filters io in place, so stage B's copy of the input has to be taken first.
    stageBInput->copyFrom(io, n);
    for (uint32_t c = 0; c < io.numChannels; ++c)
    {
        T* b = stageBInput->channels[c];
        stageA.blockCascades[c].process(io.channels[c], n);
        stageB.blockCascades[c].process(b, n);
        // A stageWeight of 0.75 gives 0.75 of stage A's output plus 0.25 of stage B's.
        mix(b, io.channels[c], stageWeight, io.channels[c], n);
    }
}

template <typename T>
void QVLBiquadS<T>::processTwoStage(QVLAudioBuffer<T>& io, unsigned int n) noexcept
{
    stageBInput->copyFrom(io, n);
    orderEasing->process(n);
    vQVL_currentSIMD->vsAdd(orderEasing->block.data(), -1.0, orderValues.data(), n);

    double const* f = frequencyEasing->block.data();
    double const* g = gainEasing->block.data();
    double const* q = qEasing->block.data();
    Coefficients const& a = stageA.targetCoefficients;
    Coefficients const& b = stageB.targetCoefficients;
    uint32_t counter = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        // An interval of 4 designs at samples 0, 4, 8 and so on, while 0 and 1 both design at
        // every sample. The counter is local, so each block begins with a design.
        if (counter >= updateInterval)
            counter = 0;
        if (counter == 0)
            designForSample(f[i], g[i], q[i], orderValues[i]);
        // The weight can change with each design, so it is stored per sample for the crossfade
        // after the loop.
        stageWeights[i] = stageWeight;
        for (uint32_t c = 0; c < io.numChannels; ++c)
        {
            stageA.sampleCascades[c].setCoefficients(a.count, a.values.data());
            stageB.sampleCascades[c].setCoefficients(b.count, b.values.data());
            stageA.sampleCascades[c].processSample(io.channels[c] + i);
            stageB.sampleCascades[c].processSample(stageBInput->channels[c] + i);
        }
        ++counter;
    }
    for (uint32_t c = 0; c < io.numChannels; ++c)
        vQVL_currentSIMD->vCrossfade(io.channels[c], stageBInput->channels[c], stageWeights.data(), io.channels[c], n);

    // One moving easing is enough to stay on the per-sample path; the block cascades take over
    // only when all four have stopped.
    for (auto const* easing : {frequencyEasing.get(), gainEasing.get(), qEasing.get(), orderEasing.get()})
        if (easing->isEasing())
            return;
    active = false;
    settle(stageA);
    settle(stageB);
}

template <typename T>
void QVLBiquadS<T>::processEverySample(QVLAudioBuffer<T>& io, unsigned int n) noexcept
{
    double const* f = frequencyEasing->block.data();
    double const* g = gainEasing->block.data();
    double const* q = qEasing->block.data();
    Coefficients const& target = stageA.targetCoefficients;
    for (unsigned int i = 0; i < n; ++i)
    {
        // The target is redesigned in place before the channels run, so every channel uses the
        // same coefficients for sample i.
        designForSample(f[i], g[i], q[i], 0.0);
        for (uint32_t c = 0; c < io.numChannels; ++c)
        {
            stageA.sampleCascades[c].setCoefficients(target.count, target.values.data());
            stageA.sampleCascades[c].processSample(io.channels[c] + i);
        }
    }
    if (frequencyEasing->isEasing() || gainEasing->isEasing() || qEasing->isEasing())
        return;
    active = false;
    settle(stageA);
}

template <typename T>
void QVLBiquadS<T>::processInterpolated(QVLAudioBuffer<T>& io, unsigned int n) noexcept
{
    double const* f = frequencyEasing->block.data();
    double const* g = gainEasing->block.data();
    double const* q = qEasing->block.data();
    Coefficients& target = stageA.targetCoefficients;
    Coefficients& interpolated = stageA.interpolatedCoefficients;
    uint32_t step = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        // A cycle lasts updateInterval + 1 samples, one more than in processTwoStage: an interval
        // of 4 designs at samples 0, 5, 10 and so on.
        if (step > updateInterval)
            step = 0;
        if (step == 0)
        {
            // The old target has to be saved before designForSample overwrites it. This sample
            // runs on the old target, which is where the previous cycle was heading, so the output
            // trails the newest design by one cycle.
            std::copy_n(target.values.data(), kSectionLength, stageA.previousCoefficients.values.data());
            std::copy_n(target.values.data(), kSectionLength, interpolated.values.data());
            designForSample(f[i], g[i], q[i], 0.0);
        }
        else
        {
            interpolateCoefficients(step);
        }
        for (uint32_t c = 0; c < io.numChannels; ++c)
        {
            stageA.sampleCascades[c].setCoefficients(interpolated.count, interpolated.values.data());
            stageA.sampleCascades[c].processSample(io.channels[c] + i);
        }
        ++step;
    }
    if (frequencyEasing->isEasing() || gainEasing->isEasing() || qEasing->isEasing())
        return;
    active = false;
    settle(stageA);
}

template <typename T>
void QVLBiquadS<T>::interpolateCoefficients(uint32_t step) noexcept
{
    Coefficients const& from = stageA.previousCoefficients;
    Coefficients const& to = stageA.targetCoefficients;
    Coefficients& between = stageA.interpolatedCoefficients;
    // With an interval of 4, steps 1 to 4 give weights 0.2, 0.4, 0.6 and 0.8; the next step 0
    // supplies the full target.
    double const w = static_cast<double>(step) / (static_cast<double>(updateInterval) + 1.0);
    vdsp::vintbD(from.values.data(), 1, to.values.data(), 1, &w, between.values.data(), 1, kSectionLength);
    // A design without sections has count 0 but pass-through values, so taking the larger count
    // keeps the section running while it fades towards them.
    between.count = std::max(to.count, from.count);
}

// Moves a stage from per-sample to block processing. The delays go along so that the filter
// carries on without a break; setFilter makes the opposite copy when a ramp starts.
template <typename T>
void QVLBiquadS<T>::settle(Stage& stage) noexcept
{
    Coefficients const& target = stage.targetCoefficients;
    for (uint32_t c = 0; c < stage.numChannels; ++c)
    {
        stage.blockCascades[c].copyDelays(stage.sampleCascades[c]);
        stage.blockCascades[c].setCoefficients(target.count, target.values.data());
    }
}

// The member definitions are in this source file, so using another sample type needs its own
// instantiation here.
template class QVLBiquadS<double>;
