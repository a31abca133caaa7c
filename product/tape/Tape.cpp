#include "product/tape/Tape.h"

#include "product/tables/ChainTables.h"
#include "product/tape/LevelDynamics.h"
#include "product/tape/QVL0056THD.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "product/tape/TapeNoise.h"
#include "product/tape/TapeWidth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QVL0047AnalogTape
{

namespace
{

constexpr double kRampTime = 0.25;

/** The toy machine's narrowing follows the drive: 0 at amount × mix 0, full at 2. */
double widthAmountFor(float amountTimesMix)
{
    double const c = std::clamp(std::sqrt(static_cast<double>(amountTimesMix) / 2.0), 0.0, 1.0);
    return 0.5 + 0.5 * std::cos(std::numbers::pi + std::numbers::pi * c);
}

} // namespace

Tape::AnalogTapeWowOnly::AnalogTapeWowOnly(QVLAudioConfigM const& config, uint32_t latency_)
    : QVLAudioBaseM(config), latency(latency_)
{
    if (latency == 0)
        return;
    delay = std::make_unique<QVLDelay<double>>();
    delay->prepare(config.numChannels, config.blockSize, latency);
}

void Tape::AnalogTapeWowOnly::reset() noexcept
{
    if (delay)
        delay->clear();
    QVLAudioBaseM::reset();
}

template <typename Visit>
void Tape::forEachMachine(Visit visit)
{
    if (mMachines.tapeI)
        visit(static_cast<AnalogTapeBase&>(*mMachines.tapeI));
    if (mMachines.tapeII)
        visit(static_cast<AnalogTapeBase&>(*mMachines.tapeII));
}

Tape::Tape(QVLAudioConfigM config, uint32_t seed, bool oversample,
           std::shared_ptr<QVLEasingFloat<double>> driveCompensation)
    : mSeed(seed),
      mSwitcher(singleChannel(config)),
      mMachines(config, oversample),
      mLatency(mMachines.tapeI->latency()),
      mWowOnly(config, mLatency)
{
    mShared.thd = std::make_unique<QVL0056DSP::THD>(config.blockSize, config.numChannels, config.sampleRate);
    mShared.dynamics = std::make_unique<LevelDynamics>(config.sampleRate, config.blockSize, config.numChannels);
    for (int key : {amountKey, noiseLevelKey, modeKey, biasKey, mixKey, mainsKey})
    {
        QVLParameterRecord initial;
        initial.value = initial.previous = (key == amountKey || key == mixKey) ? 1.0f : 0.0f;
        initial.takeNextAsInitial = false;
        mParameters.emplace(key, initial);
    }
    mShared.noise = std::make_unique<TapeNoise>(config, &mParameters, std::move(driveCompensation));
    mShared.width = std::make_unique<TapeWidth>(config);

    pushParameters();
    mSwitcher.fadeOutTime = kFadeMilliseconds;
    mSwitcher.fadeInTime = kFadeMilliseconds;
    buildBank();
    auto const current = static_cast<float>(mSwitcher.currentIndex);
    forEachMachine([current](AnalogTapeBase& machine) { machine.setParameter(modeKey, current); });
}


void Tape::buildBank()
{
    std::vector<QVLSeamlessSwitcher<double, SharedProcessData&>::Function> bank;
    bank.reserve(kModeCount);
    for (uint32_t mode = 0; mode < kModeCount; ++mode)
    {
        if (mode == kWowOnlyMode)
            bank.emplace_back([this](QVLAudioBuffer<double>& b, uint32_t n, SharedProcessData& s) { processWowOnly(b, n, s); });
        else if (mode >= kFirstModeOfII)
            bank.emplace_back([this](QVLAudioBuffer<double>& b, uint32_t n, SharedProcessData& s) {
                mMachines.tapeII->process(b, n, s);
            });
        else
            bank.emplace_back([this](QVLAudioBuffer<double>& b, uint32_t n, SharedProcessData& s) {
                mMachines.tapeI->process(b, n, s);
            });
    }
    mSwitcher.bank = std::move(bank);
}

void Tape::process(QVLAudioBuffer<double>& buffer, QVL0047GainTrack* gainTrack, uint32_t n)
{
    mShared.gainTrack = gainTrack;
    pushParameters();
    restartPendingSources();
    if (record(modeKey).changed || record(mixKey).changed || record(amountKey).changed)
        updateModeTargets();
    updateNoise();
    mShared.noise->advanceGains(n);
    if (record(modeKey).changed)
        mWantedMode = static_cast<uint32_t>(static_cast<int>(record(modeKey).value));
    switchWhenReady();
    if (mSwitcher.justSwitched)
        takeOverMode();
    mSwitcher.process(buffer, n, mShared);
    clearParameterFlags(mParameters);
    releaseIdleMachines();
}

// The switch starts once the machine of the mode is here: at once when it
// is, and at once offline, where bringing it waits for the design thread.
void Tape::switchWhenReady() noexcept
{
    if (!mWantedMode)
        return;
    uint32_t const mode = *mWantedMode;
    if (mode < kFirstModeOfII && !mMachines.bring(TapeMachines::Kind::first))
        return;
    if (mode >= kFirstModeOfII && mode != kWowOnlyMode && !mMachines.bring(TapeMachines::Kind::second))
        return;
    mSwitcher.setIndex(mode);
    mWantedMode.reset();
}

// A machine brought here starts from the records as one built with the tape
// does: the current values, and the sounding mode until a take-over.
void Tape::prepareMode(int mode) noexcept
{
    if (mode == kWowOnlyMode)
        return;
    bool const second = mode >= static_cast<int>(kFirstModeOfII);
    AnalogTapeBase const* const before = second ? static_cast<AnalogTapeBase const*>(mMachines.tapeII.get())
                                                : mMachines.tapeI.get();
    if (before != nullptr || !mMachines.prepare(second ? TapeMachines::Kind::second : TapeMachines::Kind::first))
        return;
    AnalogTapeBase& machine = second ? static_cast<AnalogTapeBase&>(*mMachines.tapeII) : *mMachines.tapeI;
    pushParametersTo(machine);
    machine.setParameter(modeKey, static_cast<float>(mSwitcher.currentIndex));
}

// While no switch is under way, a machine the current mode does not run goes
// to the design thread for release.
void Tape::releaseIdleMachines() noexcept
{
    if (mSwitcher.switching || mWantedMode)
        return;
    uint32_t const mode = mSwitcher.currentIndex;
    if (mode >= kFirstModeOfII)
        mMachines.release(TapeMachines::Kind::first);
    if (mode < kFirstModeOfII || mode == kWowOnlyMode)
        mMachines.release(TapeMachines::Kind::second);
}

void Tape::pushParameters()
{
    forEachMachine([this](AnalogTapeBase& machine) { pushParametersTo(machine); });
}

// The mode reaches the kernels only through a take-over, at silence.
void Tape::pushParametersTo(AnalogTapeBase& machine) noexcept
{
    for (auto const& [key, entry] : mParameters)
        if (key != modeKey)
            machine.setParameter(key, entry.value);
}

void Tape::restartPendingSources() noexcept
{
    if (mNoiseResetPending)
    {
        mShared.noise->reseed(mSeed);
        mNoiseResetPending = false;
    }
    if (mDynamicsResetPending)
    {
        mShared.dynamics->reseed(mSeed);
        mDynamicsResetPending = false;
    }
}

void Tape::resetSharedState() noexcept
{
    mShared.thd->reset();
    mShared.dynamics->resetFilters();
    mShared.dynamics->active = false;
}

void Tape::updateModeTargets()
{
    int const mode = static_cast<int>(record(modeKey).value);
    LevelDynamics& dynamics = *mShared.dynamics;
    if (mode == kWowOnlyMode)
    {
        dynamics.depth.setTarget(0.0, kRampTime);
        mShared.width->setAmountTarget(0.0);
        return;
    }
    QVLTapeModeStage const& stage = checkedAt(tapeModeStages(), mode);
    float const amountTimesMix = record(amountKey).value * record(mixKey).value;
    dynamics.depth.setTarget(std::min(stage.levelDynamicsDepth * amountTimesMix, 1.0), kRampTime);
    dynamics.base = stage.levelDynamicsBase;
    dynamics.span = std::min(stage.levelDynamicsSpan, 1.0 - stage.levelDynamicsBase);
    mShared.width->setAmountTarget(widthAmountFor(amountTimesMix));
}

void Tape::updateNoise()
{
    TapeNoise& noise = *mShared.noise;
    if (checkedAt(mParameters, noiseLevelKey).changed || checkedAt(mParameters, amountKey).changed
        || checkedAt(mParameters, mixKey).changed)
        noise.updateLevels();
    if (checkedAt(mParameters, mainsKey).changed)
        noise.updateMainsFrequency();
}

void Tape::takeOverMode()
{
    uint32_t const mode = mSwitcher.currentIndex;
    forEachMachine([mode](AnalogTapeBase& machine) {
        machine.setParameter(modeKey, static_cast<float>(mode));
        machine.reset();
    });
    mWowOnly.reset();

    QVLTapeModeStage const& stage = checkedAt(tapeModeStages(), mode);
    mShared.width->takeOverMode(stage.widthShape);
    mShared.noise->takeOverMode(stage.noiseModel);
    mShared.thd->reset();
}

void Tape::processWowOnly(QVLAudioBuffer<double>& buffer, uint32_t n, SharedProcessData& shared) noexcept
{
    if (mWowOnly.delay)
    {
        mWowOnly.delay->write(buffer, n);
        mWowOnly.delay->read(mWowOnly.latency, buffer, n);
    }
    shared.thd->silence(n);
}

} // namespace QVL0047AnalogTape
