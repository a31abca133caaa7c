#include "ui/toolkit/core/WMKAnimatedFloat.h"

#include "ui/toolkit/core/WMKSeriesExp.h"

#include <cmath>

namespace juce
{

WMKAnimatedFloat::WMKAnimatedFloat()
{
    targetRatio.store(seriesExp(-5.0f));
    // durationMs starts at 0, so this counts as a change and sets step and factor.
    setDuration(150.0f);
    running.store(false);
    progress.store(1.0f);
}

void WMKAnimatedFloat::setDuration(float newDurationMs) noexcept
{
    if (durationMs.exchange(newDurationMs) == newDurationMs)
        return;
    float const newStep = 1.0f / (framesPerSecond * (newDurationMs * 0.001f));
    step.store(newStep);
    // (ratio - 1) + 1 is not the ratio in float32: the rounding is part of the factor.
    factor.store(std::pow((targetRatio.load() - 1.0f) + 1.0f, newStep));
}

void WMKAnimatedFloat::start() noexcept
{
    running.exchange(true);
    restartPending.exchange(true);
    progress.exchange(skipNextStart || !enabled ? 1.0f : 0.0f);
}

void WMKAnimatedFloat::finish() noexcept
{
    finishNow.store(true);
}

namespace
{
constexpr float kEndTolerance = 1.0e-5f;
}

void WMKAnimatedFloat::advance() noexcept
{
    if (!running.load())
        return;

    float const current = progress.load();
    if (current != 1.0f)
    {
        if (finishNow.load())
        {
            progress.store(1.0f);
        }
        else
        {
            // n steps of 1/n add up to a hair under 1 in float (60 of 1/60 give
            // 0.9999997): that counts as the end, or a run would take n + 1 frames.
            float const sum = current + step.load();
            progress.store(sum < 1.0f - kEndTolerance ? sum : 1.0f);
        }
    }

    if (progress.load() != 1.0f)
        return;
    if (repeatCount >= repeatLimit || finishNow.load())
    {
        running.store(restartPending.exchange(false));
        repeatCount = 0;
        justFinished.store(true);
        finishNow.store(false);
    }
    else
    {
        repeatCount += repeatIncrement;
        progress.store(0.0f);
    }
}

} // namespace juce
