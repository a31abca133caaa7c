/*
 * Turns audio into one row of colours along a logarithmic frequency axis and draws that row
 * stretched over the element's height. handleMeterData mixes each block to mono and queues it in a
 * ring buffer. advance analyses one frame from the ring and runs the chain from bin magnitudes to
 * column colours. The later steps rewrite mLevels in place, so their order in advance is part of
 * the result. drawBars takes its colours from mColours, which the last step fills.
 */
#include "ui/sketch/QVLColorBars.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/WMKDisplayDefinition.h"
#include "engine/handover/SharedMeterTypes.h"
#include "platform/canvas/SkImage.h"
#include "platform/canvas/SkPixmap.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkSamplingOptions.h"
#include "platform/vdsp/vdsp.h"
#include "ui/sketch/HSLColour.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

/** Columns of edge value repeated on each side of the levels, half the kernel. */
constexpr std::uint32_t kKernelHalf = 5;
/** Per-frame coefficient of the automatic gain's rise: a time constant of about 0.87 s at 60 frames per second. */
constexpr float kGainRise = 0.9809947f;
/** The automatic gain never lifts by more than 30 dB. */
constexpr float kQuietestLevel = 0.03162278f;
/** 20 / ln 10: natural logarithm to dB. */
/** The shown range: -120 dB maps to 0 and 0 dB to 1. */
constexpr float kRangeDb = 120.0f;
// The reciprocal of kRangeDb, written out; the two must change together.
constexpr float kPerRangeDb = 0.008333334f;
/** Levels below this are transparent. */
constexpr double kVisibleLevel = 0.2;
/** Alpha grows as level^4 / 0.7, full from level 0.9147 up. */
constexpr float kAlphaDivisor = 0.7f;

// The three tables are read with one shared index, so they need the same length. The hues start at
// 420 instead of 60 so that blending runs down through 360 without a jump; colourForLevel folds
// the result back into the circle.
constexpr float kDefaultHues[16] = {420.0f, 420.0f, 407.0f, 394.592f, 381.122f, 360.35294f, 333.46f, 300.0f,
                                    266.54f, 240.31f, 225.0f, 210.0f, 194.69f, 185.08f, 178.94f, 180.0f};
constexpr float kDefaultSaturations[16] = {0.80124f, 0.79032f, 0.79032f, 0.79032f, 0.79032f, 0.79439f,
                                           0.74286f, 0.71975f, 0.74286f, 0.79032f, 0.79032f, 0.79032f,
                                           0.79032f, 0.76518f, 0.904f,   1.0f};
constexpr float kDefaultLightnesses[16] = {0.68431f, 0.51373f, 0.51373f, 0.51373f, 0.51373f, 0.58039f,
                                           0.41176f, 0.30784f, 0.41176f, 0.51373f, 0.51373f, 0.51373f,
                                           0.51373f, 0.51569f, 0.5098f,  0.5f};

/** x limited to [low, high]; a NaN gives low. */
float clampNaNLow(float x, float low, float high)
{
    // Written as a negation because a comparison with NaN is false, which sends NaN to low.
    if (!(x >= low))
        return low;
    return x <= high ? x : high;
}

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

QVLColorBars::QVLColorBars(int elementId, WMSketchAudioParams const& audioParams, QVLRange<float> frequencyRange)
    : QVLSketch(elementId), mFrequencyRange(frequencyRange), mAudioParams(audioParams),
      mNumColumns(static_cast<std::uint32_t>(std::lround(mDefinition->bounds.width)) + 1),
      mMonoBlock(static_cast<unsigned>(std::max(audioParams.blockSize, 0)), true)
{
    auto const n = frameLength();
    QVLMultirateSTFT<float>::Config config;
    config.numBands = 1;
    config.maxFrameLength = n;
    config.hopSize = n / 4;
    config.frameLengths = {n};
    config.windowMode = 1;
    config.windowKind = 0;
    mAnalysis = std::make_unique<QVLSingleSTFT<float>>(1, mMonoBlock.size(), config);

    // Twice the larger of block and frame leaves room for a new block while a whole frame is
    // waiting.
    auto const capacity = 2 * std::max(mMonoBlock.size(), n);
    mAnalysisBuffer = std::make_unique<QVLCircularBuffer<float>>(1, capacity, false);
    // The first frames analyse silence rather than waiting for a full frame of audio.
    mAnalysisBuffer->writeValue(0.0f, capacity);

    // Needs mAnalysis, whose frame length fixes the bin layout.
    buildColumns();
    buildKernel();
    mHueStops.assign(std::begin(kDefaultHues), std::end(kDefaultHues));
    mSaturationStops.assign(std::begin(kDefaultSaturations), std::end(kDefaultSaturations));
    mLightnessStops.assign(std::begin(kDefaultLightnesses), std::end(kDefaultLightnesses));

    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawBars(canvas); });
    defineSkiaDrawLayerAnimatesContinuously(0);
}

QVLColorBars::~QVLColorBars() = default;

std::uint32_t QVLColorBars::frameLength() const
{
    // 4096 up to 48 kHz, then doubled for each octave (or part of one) of rate above.
    double const octaves = std::max(std::log2(mAudioParams.sampleRate / 48000.0), 0.0);
    // 96000 Hz is one octave up and gives 8192; 88200 Hz is 0.88 octaves, rounded up to the same
    // 8192. Bins therefore never get wider than the 11.7 Hz they have at 48000 Hz.
    return 4096u << static_cast<unsigned>(std::ceil(octaves));
}

void QVLColorBars::buildColumns()
{
    double const halfN = mAnalysis->mMaxFrameLength / 2;
    double const nyquist = mAudioParams.sampleRate / 2.0;
    double const lo = mFrequencyRange.first;
    double const hi = mFrequencyRange.second;
    // At 48000 Hz with a frame of 4096, a range of 20 to 20000 Hz starts at bin 1 (1.71 rounded
    // down) and ends at bin 1707 (1706.7 rounded up). The end is held at the Nyquist bin.
    mFirstBin = static_cast<std::int32_t>(std::floor(lo / nyquist * halfN));
    auto const lastBin = static_cast<std::int32_t>(std::min(std::ceil(hi / nyquist * halfN), halfN));
    mSpectrum = std::make_unique<QVLSpectrum::Polar<float>>(1, static_cast<unsigned>(lastBin - mFirstBin + 1));

    mColumnBins = QVLArray<int>(mNumColumns, true);
    mColumnPeaks = QVLArray<float>(mNumColumns, true);
    mSmoothedPeaks = QVLArray<float>(mNumColumns, true);
    mTilt = QVLArray<float>(mNumColumns, true);
    mLevels = QVLArray<float>(mNumColumns, true);
    mColours.assign(mNumColumns, SkColor4f{0.0f, 0.0f, 0.0f, 0.0f});

    double const logLo = std::log(lo);
    double const logSpan = std::log(hi) - logLo;
    double const lastColumn = std::max(mNumColumns - 1, 1u);
    for (std::uint32_t i = 0; i < mNumColumns; ++i)
    {
        double const f = std::exp(logLo + i / lastColumn * logSpan);
        // exp(log(lo)) can land a hair below lo; when lo sits exactly on a
        // bin edge, that would put the first column one bin before the
        // analysed ones.
        auto const bin = static_cast<int>(std::floor(f / nyquist * halfN)) - mFirstBin;
        mColumnBins[i] = std::max(bin, 0);
        // The tilt lifts high columns by 4.5 dB per octave and is 0 up to about 127 Hz. At 1280
        // Hz, six octaves above 20 Hz, it is 27 - 12 = 15 dB.
        mTilt[i] = static_cast<float>(std::max(4.5 * std::log2(f / 20.0) - 12.0, 0.0));
    }
}

void QVLColorBars::buildKernel()
{
    mKernel = QVLArray<float>(mKernelLength, true);
    // spreadAcrossColumns writes kKernelHalf values on either side of the columns, so a half of 5
    // goes with 11 taps.
    mPadded = QVLArray<float>(mNumColumns + mKernelLength - 1, true);
    std::vector<double> taps(mKernelLength);
    double sum = 0.0;
    for (std::uint32_t k = 0; k < mKernelLength; ++k)
    {
        double const x = (k + 1) / 12.0;
        // d rises from 1/6 at the ends to 1 at the centre tap.
        double const d = 2.0 * std::fabs(std::round(x) - x);
        double const p = std::pow(d, 1.5);
        // The centre tap has d = 1 and comes to 1.25 * 2 = 2.5 before scaling. The end taps come
        // out slightly negative, so the spread levels can dip below 0.
        taps[k] = (std::sin(-1.5 * std::numbers::pi * p) + 0.25) * (1.0 - std::cos(std::numbers::pi * p));
        sum += taps[k];
    }
    // Taps that add up to 1 leave a flat row of levels unchanged.
    for (std::uint32_t k = 0; k < mKernelLength; ++k)
        mKernel[k] = static_cast<float>(taps[k] / sum);
}

void QVLColorBars::handleMeterData(MeterData const& record)
{
    if (!mVisible)
        return;
    // The cast to a reference throws std::bad_cast for a record of another type.
    auto const& block = dynamic_cast<SharedMeterTypes::QVLAudioBufferMeter<float> const&>(record);
    auto const& buffer = *block.buffer;
    // A record is built for the description's block size; mMonoBlock holds that many.
    std::uint32_t const n = std::min(block.numSamples, mMonoBlock.size());
    if (buffer.numChannels == 0 || n == 0)
        return;

    vQVL_vCopy(buffer.channels[0], mMonoBlock.data(), n);
    for (std::uint32_t c = 1; c < buffer.numChannels; ++c)
        vQVL_currentSIMD->vAdd(buffer.channels[c], mMonoBlock.data(), n);
    float const channels = static_cast<float>(buffer.numChannels);
    // Dividing by the channel count makes this an average: two equal channels at 0.5 give 0.5, not
    // 1.
    vdsp::vsdiv(mMonoBlock.data(), 1, &channels, mMonoBlock.data(), 1, n);

    auto& ring = *mAnalysisBuffer;
    // When the ring is full the oldest samples go: with 100 free and 512 arriving, 412 are dropped
    // first.
    if (n > ring.freeSpace())
        ring.consume(n - ring.freeSpace());
    float const* source = mMonoBlock.data();
    ring.write(&source, 0, n);
}

void QVLColorBars::advance(float)
{
    mMoving = false;
    auto& ring = *mAnalysisBuffer;
    // With too little audio the colours stay as they are, and mMoving is already false.
    if (ring.fill < mAnalysis->mMaxFrameLength)
        return;
    mAnalysis->transform(ring.channels[0].data() + ring.readIndex, 0);
    // Just a sixtieth of a second is taken off, so successive frames overlap: at 48000 Hz the
    // window moves on by 800 of its 4096 samples.
    ring.consume(static_cast<std::uint32_t>(mAudioParams.sampleRate / 60.0));

    measureMagnitudes();
    findColumnPeaks();
    smoothPeaks();
    spreadAcrossColumns();
    applyAutoGain();
    scaleToLevels();
    colourColumns();
}

void QVLColorBars::reset()
{
    // mSmoothedPeaks and mColours keep their values, so the next frame's smoothing starts from the
    // last picture.
    mGain = 1.0f;
    mAnalysisBuffer->clear();
}

void QVLColorBars::visibilityChanged()
{
    // Blocks are ignored while the element is hidden, so audio from before the gap must not be
    // joined to audio from after it.
    reset();
}

void QVLColorBars::measureMagnitudes()
{
    auto const& spectrum = *mAnalysis->mSpectra[0];
    // Skipping mFirstBin here makes index 0 the first analysed bin, the same origin that
    // mColumnBins uses.
    float const* re = spectrum.mFirst.channels[0] + mFirstBin;
    float const* im = spectrum.mSecond.channels[0] + mFirstBin;
    float* magnitudes = mSpectrum->mFirst.channels[0];
    auto const bins = static_cast<int>(mSpectrum->mNumBins);
    // Squares in a loop the compiler vectorises, then one vector square root.
    for (int k = 0; k < bins; ++k)
        magnitudes[k] = re[k] * re[k] + im[k] * im[k];
    vdsp::vvsqrtf(magnitudes, magnitudes, &bins);
}

void QVLColorBars::findColumnPeaks()
{
    float const* magnitudes = mSpectrum->mFirst.channels[0];
    auto const last = static_cast<int>(mSpectrum->mNumBins) - 1;
    // Beyond the analysed bins the columns fall by 40 dB over a tenth of the width.
    float const fall = std::exp(std::log(0.01f) / (0.1f * static_cast<float>(mNumColumns)));
    for (std::uint32_t i = 0; i < mNumColumns; ++i)
    {
        int const b = mColumnBins[i];
        if (b > last)
        {
            // Reads the value just written for the column to the left, so the loop has to run
            // upwards.
            mColumnPeaks[i] = i > 0 ? mColumnPeaks[i - 1] * fall : 0.0f;
            continue;
        }
        // A column covers its own bin up to the one before the next column's: starts at 100 and
        // 104 give bins 100 to 103. Low columns often share a bin, and the last column has no
        // successor; both then take the single bin b.
        int const e = std::min(mColumnBins[std::min(i + 1, mNumColumns - 1)] - 1, last);
        if (e <= b)
            mColumnPeaks[i] = magnitudes[b];
        else
            vdsp::maxv(magnitudes + b, 1, &mColumnPeaks[i], static_cast<vdsp::Length>(e - b + 1));
    }
}

void QVLColorBars::smoothPeaks()
{
    for (std::uint32_t j = 0; j < mNumColumns; ++j)
    {
        // The peak is taken over up to five columns, two on either side and fewer at the edges, so
        // a narrow peak becomes a bar.
        std::uint32_t const from = j >= 2 ? j - 2 : 0;
        std::uint32_t const to = std::min(j + 2, mNumColumns - 1);
        float m = mColumnPeaks[from];
        for (std::uint32_t c = from + 1; c <= to; ++c)
            m = std::max(m, mColumnPeaks[c]);
        float const s = mSmoothedPeaks[j];
        float const coefficient = m < s ? mRelease : mAttack;
        // The coefficient is the share of the old distance that remains: 0 jumps to the new peak,
        // and 0.9 moves from 1 to 0.9 when the peak drops to 0.
        mSmoothedPeaks[j] = (s - m) * coefficient + m;
        // The levels are a copy because the following steps overwrite them, while mSmoothedPeaks
        // must carry over to the next frame.
        mLevels[j] = mSmoothedPeaks[j];
    }
}

void QVLColorBars::spreadAcrossColumns()
{
    // Repeating the edge values gives the outer columns a full set of neighbours; zeros there
    // would darken both ends. The padded copy also keeps the input apart from the output, which
    // goes back to mLevels. The kernel is symmetric, so its direction does not matter.
    vQVL_vFill(mPadded.data(), mLevels[0], kKernelHalf);
    vQVL_vCopy(mLevels.data(), mPadded.data() + kKernelHalf, mNumColumns);
    vQVL_vFill(mPadded.data() + kKernelHalf + mNumColumns, mLevels[mNumColumns - 1], kKernelHalf);
    vdsp::conv(mPadded.data(), 1, mKernel.data(), 1, mLevels.data(), 1, mNumColumns, mKernelLength);
}

void QVLColorBars::applyAutoGain()
{
    if (!mAutoGain)
        return;
    float largest = 0.0f;
    vdsp::maxv(mLevels.data(), 1, &largest, mNumColumns);
    // A largest level of 0.5 aims at a gain of 2; silence aims at about 31.6 instead of dividing
    // by 0.
    float const target = 1.0f / std::max(largest, kQuietestLevel);
    // A louder frame takes the gain down at once; a quieter one lifts it slowly.
    mGain = mGain > target ? target : target + (mGain - target) * kGainRise;
    vQVL_currentSIMD->vsMul(mLevels.data(), mGain, mLevels.data(), mNumColumns);
}

void QVLColorBars::scaleToLevels()
{
    float const zero = 0.0f;
    float const one = 1.0f;
    auto const n = static_cast<int>(mNumColumns);
    // Clipping comes before the logarithm because a negative level would give NaN. A level of 0
    // gives minus infinity, which the last clip turns into 0.
    vdsp::vclip(mLevels.data(), 1, &zero, &one, mLevels.data(), 1, mNumColumns);
    vdsp::vvlogf(mLevels.data(), mLevels.data(), &n);
    vQVL_currentSIMD->vsMul(mLevels.data(), kDecibelsPerNeper, mLevels.data(), mNumColumns);
    // A level of 0.01 is -40 dB; with a tilt of 15 dB it becomes -25, then 95 after the shift, and
    // 0.79 of the range.
    vQVL_currentSIMD->vAdd(mTilt.data(), mLevels.data(), mNumColumns);
    vQVL_vsAdd(mLevels.data(), kRangeDb, mLevels.data(), mNumColumns);
    vQVL_currentSIMD->vsMul(mLevels.data(), kPerRangeDb, mLevels.data(), mNumColumns);
    vdsp::vclip(mLevels.data(), 1, &zero, &one, mLevels.data(), 1, mNumColumns);
}

void QVLColorBars::colourColumns()
{
    for (std::uint32_t i = 0; i < mNumColumns; ++i)
    {
        auto const colour = colourForLevel(mLevels[i]);
        auto& shown = mColours[i];
        // Compared before the old colour is overwritten; one changed column is enough to count as
        // moving.
        mMoving = mMoving || !(colour == shown);
        shown = colour;
    }
}

bool QVLColorBars::isMoving() const
{
    return mMoving;
}

SkColor4f QVLColorBars::colourForLevel(float level) const
{
    // One fixed value for all quiet levels means that changes below the threshold do not count as
    // movement. It is white so that blending with a visible neighbour in writeBitmap does not
    // darken the edge.
    if (static_cast<double>(level) < kVisibleLevel)
        return {1.0f, 1.0f, 1.0f, 0.0f};

    auto const stops = mHueStops.size();
    float const top = static_cast<float>(stops - 1);
    // The cube spends most of the ramp on the loudest levels.
    float const q = clampNaNLow(level * level * level * top, 0.0f, top);
    auto const i0 = static_cast<std::size_t>(std::floor(q));
    float const t = q - static_cast<float>(i0);
    auto const i1 = std::min(i0 + 1, stops - 1);

    HSLColour hsl;
    hsl.hue = std::fmod(lerp(mHueStops[i0], mHueStops[i1], t), 360.0f);
    hsl.saturation = clampNaNLow(lerp(mSaturationStops[i0], mSaturationStops[i1], t) * mSaturationScale, 0.0f, 1.0f);
    hsl.lightness = clampNaNLow(lerp(mLightnessStops[i0], mLightnessStops[i1], t) * mLightnessScale, 0.0f, 1.0f);
    hsl.alpha = std::min(level * level * level * level / kAlphaDivisor, 1.0f);
    return hslToRgb(hsl);
}

void QVLColorBars::drawBars(SkCanvas* canvas)
{
    if (mClipPath.isEmpty())
        return;
    // The canvas width is first known when drawing, so the one-row bitmap is made here and then
    // reused. If it has no pixels, the check below ends the drawing.
    if (mBitmap.drawsNothing())
        mBitmap.tryAllocN32Pixels(canvas->getBaseLayerSize().width(), 1);
    SkPixmap pixmap;
    if (!mBitmap.peekPixels(&pixmap))
        return;
    writeBitmap(pixmap);

    canvas->save();
    canvas->clipPath(mClipPath, SkClipOp::kIntersect, false);
    auto const& bounds = mDefinition->bounds;
    // Scales the single row to the element's full size, so every column becomes a vertical bar.
    canvas->drawImageRect(mBitmap.asImage(), SkRect::MakeWH(bounds.width, bounds.height),
                          SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kNone), nullptr);
    canvas->restore();
}

void QVLColorBars::writeBitmap(SkPixmap const& pixmap)
{
    int const width = pixmap.width();
    float const lastColumn = static_cast<float>(mNumColumns - 1);
    float const lastPixel = static_cast<float>(width - 1);
    auto const toByte = [](float v) { return static_cast<U8CPU>(std::lround(v * 255.0f)); };
    for (int x = 0; x < width; ++x)
    {
        // A bitmap one pixel wide divides 0 by 0: the NaN takes column 0.
        float const p = clampNaNLow(lastColumn * static_cast<float>(x) / lastPixel, 0.0f, lastColumn);
        // With 601 columns and 1201 pixels, pixel 1 lies at 0.5, halfway between columns 0 and 1.
        // At the right edge i1 is held at the last column.
        auto const i0 = static_cast<std::uint32_t>(std::floor(p));
        float const t = p - static_cast<float>(i0);
        auto const i1 = std::min(i0 + 1, mNumColumns - 1);
        auto const& a = mColours[i0];
        auto const& b = mColours[i1];
        // The blend uses plain channel values and the product with alpha comes last, as the bitmap
        // stores premultiplied pixels.
        SkColor const colour = SkColorSetARGB(toByte(lerp(a.fA, b.fA, t)), toByte(lerp(a.fR, b.fR, t)),
                                              toByte(lerp(a.fG, b.fG, t)), toByte(lerp(a.fB, b.fB, t)));
        *pixmap.writable_addr32(x, 0) = SkPreMultiplyColor(colour);
    }
}
