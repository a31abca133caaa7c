/*
 * Holds the set-up, restart and refused-block handling on which a tape kernel builds. The
 * constructor wires the machine equaliser to a response writer that fills mResponse through
 * mResponseMapper, and picks the starting transfer curve. With a wrapper it also sizes the
 * high-rate buffers and makes the float copy of the curve, which has to follow whenever
 * mTransferCurve is pointed elsewhere.
 */
#include "product/tape/AnalogTapeBase.h"

#include "product/tables/ChainTables.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "product/tape/TapeKernelSupport.h"
#include "vector/vQVL.h"

namespace QVL0047AnalogTape
{

namespace
{

constexpr uint32_t kResponsePoints = 8192;
constexpr double kMachineWindowFactor = 3.0;

} // namespace

// The mapper takes its output size from mResponse, so mResponse must stay declared ahead of it in
// the class.
AnalogTapeBase::AnalogTapeBase(QVLAudioConfigM const& config, bool oversample, Kind const& kind)
    : QVLAudioBaseM(config),
      mResponse(TapeKernel::machineEqualiserSize(config.sampleRate) / 2, true),
      mResponseMapper(std::make_unique<ResponseMapper>(kResponsePoints, mResponse.size(), config.sampleRate)),
      mUpIn(numChannels),
      mUpOut(numChannels),
      downResting(kind.downResting)
{
    if (oversample)
        oversampler = std::make_unique<QVL0056DSP::SatOversampling<float>>(config.blockSize, config.sampleRate,
                                                                          config.numChannels, config.numChannels);
    mMachineEq.prepare(config, TapeKernel::machineEqualiserSize(sampleRate), false, kMachineWindowFactor);
    // The writer's pointer is copied into the lambda because kind is only a reference to the
    // caller's object, while the source is kept beyond the constructor.
    mMachineEq.setResponseSource([this, write = kind.writeResponse](double const* args, uint32_t, double* out) {
        write(*mResponseMapper, mResponse, args, out);
    });
    mTransferCurve = checkedAt(tapeModeStages(), kind.curveMode).transferCurve->data();
    if (oversampler)
    {
        mUpIn.allocate(oversampler->maxHighRateBlock());
        mUpOut.allocate(oversampler->maxHighRateBlock());
        mCurveFloat.allocateArray(kCurvePoints);
        vQVL_vCopy(mTransferCurve, mCurveFloat.data(), kCurvePoints);
    }
}

AnalogTapeBase::~AnalogTapeBase()
{
    mMachineEq.dropResponseSource();
}

void AnalogTapeBase::setParameter(int key, float value)
{
    writeParameter(parameters, key, value);
}

void AnalogTapeBase::reset() noexcept
{
    if (oversampler)
        oversampler->dryDelay.clear();
    restartMachine();
    QVLAudioBaseM::reset();
}

void AnalogTapeBase::restartMachine() noexcept
{
    // The dry delay is left alone here; reset() clears it separately, so a kernel can restart its
    // machine without a gap in the delayed dry signal.
    if (oversampler)
        oversampler->converters.reset(0.0f, downResting);
    mMachineEq.reset();
}

bool AnalogTapeBase::passRefusedBlock(QVLAudioBuffer<double>& x, uint32_t n, QVL0056DSP::THD& companion) noexcept
{
    if (!oversampler || oversampler->accepts(n))
        return false;
    oversampler->passDry(x, n, 0.0f, downResting);
    companion.silence(n);
    return true;
}

} // namespace QVL0047AnalogTape
