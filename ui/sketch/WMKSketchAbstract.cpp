// The panel base: construction, the derived panels' hooks, the element list,
// the parameter intake with its fade, reset and the full refresh.

#include "ui/sketch/WMKSketchAbstract.h"

#include "definitions/ParameterValueMapping.h"
#include "plugin/state/PresetValueConversion.h"
#include "ui/toolkit/core/WMKSeriesExp.h"
#include "vector/QVLSIMD.h"

#include <algorithm>
#include <cmath>

namespace
{

/** The value as the controls show it: mapped to plain units and snapped to the fine grid. */
float displayValue(int index, float normalised) noexcept
{
    return PresetValueConversion::toPlainValue(static_cast<unsigned>(index), normalised);
}

/** The value mapped to plain units without snapping, for the frames of a fade. */
float unroundedValue(int index, float normalised) noexcept
{
    return parameterFromNormalised(static_cast<uint32_t>(index), normalised);
}

} // namespace

WMKSketchAbstract::ParameterFade::ParameterFade()
{
    baseRatio.store(seriesExp(-5.0f));
    // Made at the old time (0) and set to 100 ms, so that the derived values follow from setTime alone.
    time.store(0.0f);
    setTime(100.0f);
}

void WMKSketchAbstract::ParameterFade::setTime(float milliseconds)
{
    if (time.exchange(milliseconds) == milliseconds)
        return;
    // In float, 60 x 100 x 0.001 rounds to 6.0000005 and six steps of its
    // reciprocal stop at 0.9999999, a frame short of the end: the increment is
    // worked out in double and rounded once.
    double const step = 1.0 / (static_cast<double>(frameRate) * static_cast<double>(milliseconds) * 0.001);
    increment.store(static_cast<float>(step));
    coefficient.store(static_cast<float>(
        std::pow(static_cast<double>(baseRatio.load()), static_cast<double>(increment.load()))));
}

WMKSketchAbstract::WMKSketchAbstract(QVLSketch::VisualParams const& visualParams)
    : mVisualParams(visualParams), mUseGPU(visualParams.gpuAccelerated), mClock(&std::chrono::steady_clock::now)
{
    elementParameters.reserve(kParameterCount);
    smoothedElementParameters.reserve(kParameterCount);
    for (int i = 0; i < kParameterCount; ++i)
    {
        elementParameters.push_back({ &mPlainTarget[i], &mChanged[i], &mIncreased[i], &mDecreased[i] });
        smoothedElementParameters.push_back(
            { &mPlainSmoothed[i], &mSmoothedChanged[i], &mSmoothedIncreased[i], &mSmoothedDecreased[i] });
    }
    mOpenGestures.reserve(96);
}

WMKSketchAbstract::~WMKSketchAbstract()
{
    // Held keys go without their key-up: the controls they step may be gone already.
    forgetAllKeys();
}

void WMKSketchAbstract::addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>>) {}

void WMKSketchAbstract::update(float) {}

void WMKSketchAbstract::postUpdate(float) {}

void WMKSketchAbstract::setHostPosition(double, double tempoBpm) { setHostTempo(tempoBpm); }

void WMKSketchAbstract::setHostTempo(double) {}

bool WMKSketchAbstract::isInterestedInFileDrag(juce::StringArray const&) { return false; }

void WMKSketchAbstract::filesDropped(juce::StringArray const&, int, int, std::vector<QVLSketch::ParameterChange>&) {}

void WMKSketchAbstract::reset()
{
    for (auto const& element : mElements)
        element->reset();
    requestFullRefresh();
}

void WMKSketchAbstract::colourSchemeChanged() {}

void WMKSketchAbstract::advancedPaneChanged() {}

void WMKSketchAbstract::requestFullRefresh()
{
    mFullRefresh = true;
    mLastRefresh = mClock();
}

void WMKSketchAbstract::addElement(std::shared_ptr<QVLSketch> element)
{
    mElements.push_back(std::move(element));
    std::stable_sort(mElements.begin(), mElements.end(),
                     [](auto const& a, auto const& b) { return a->mDrawOrder < b->mDrawOrder; });
    mVisibleElements.reserve(mElements.size());
}

void WMKSketchAbstract::updateParameters(bool changed, std::atomic<ParameterPair>* pairs)
{
    std::fill(std::begin(mChanged), std::end(mChanged), false);
    std::fill(std::begin(mSmoothedChanged), std::end(mSmoothedChanged), false);
    std::fill(std::begin(mIncreased), std::end(mIncreased), false);
    std::fill(std::begin(mSmoothedIncreased), std::end(mSmoothedIncreased), false);
    std::fill(std::begin(mDecreased), std::end(mDecreased), false);
    std::fill(std::begin(mSmoothedDecreased), std::end(mSmoothedDecreased), false);

    if (mFirstParameterUpdate)
    {
        for (int i = 0; i < kParameterCount; ++i)
        {
            float const v = pairs[i].load(std::memory_order_acquire).value;
            mTarget[i] = mSmoothed[i] = v;
            mPlainTarget[i] = mPlainSmoothed[i] = displayValue(i, v);
            mChanged[i] = mSmoothedChanged[i] = true;
        }
        mFirstParameterUpdate = false;
    }
    else if (changed)
    {
        for (int i = 0; i < kParameterCount; ++i)
        {
            auto const apply = [this, i](float x) {
                if (x == mTarget[i])
                    return;
                mIncreased[i] = mIncreased[i] || x > mTarget[i];
                mDecreased[i] = mDecreased[i] || x < mTarget[i];
                mSmoothedIncreased[i] = mIncreased[i];
                mSmoothedDecreased[i] = mDecreased[i];
                mTarget[i] = x;
                mPlainTarget[i] = displayValue(i, x);
                mChanged[i] = true;
            };
            ParameterPair pair = pairs[i].load(std::memory_order_acquire);
            if (pair.value != pair.previous)
            {
                // The value passed through `previous` since the last frame: show both moves.
                apply(pair.previous);
                // A pair the editor rewrote meanwhile keeps its news for the next frame.
                pairs[i].compare_exchange_strong(pair, ParameterPair{ pair.value, pair.value },
                                                 std::memory_order_acq_rel, std::memory_order_acquire);
            }
            apply(pair.value);
        }
        mFade.active.store(true);
        mFade.ramp.store(0.0f);
    }

    if (mFade.settledPending.exchange(false))
        parametersSettled.emit();

    if (!mFade.active.load())
        return;
    for (int i = 0; i < kParameterCount; ++i)
        mSmoothedChanged[i] = mSmoothedChanged[i] || mTarget[i] != mSmoothed[i];
    if (mFade.ramp.load() != 1.0f)
    {
        float const c = mFade.coefficient.load();
        vQVL_currentSIMD->vsMulsMulAdd(mTarget, 1.0f - c, mSmoothed, c, mSmoothed, kParameterCount);
    }
    else
        std::copy(std::begin(mTarget), std::end(mTarget), std::begin(mSmoothed));
    for (int i = 0; i < kParameterCount; ++i)
        if (mSmoothedChanged[i])
            mPlainSmoothed[i] = mSmoothed[i] != mTarget[i] ? unroundedValue(i, mSmoothed[i])
                                                           : displayValue(i, mSmoothed[i]);
}

void WMKSketchAbstract::stepParameterFade()
{
    // Every pass of this frame has rendered with the request by now.
    mFullRefresh = false;
    if (!mFade.active.load())
        return;
    float const ramp = mFade.ramp.load();
    if (ramp == 1.0f)
    {
        mFade.active.store(false);
        mFade.settledPending.store(true);
        return;
    }
    float const next = ramp + mFade.increment.load();
    mFade.ramp.store(next < 1.0f ? next : 1.0f);
}
