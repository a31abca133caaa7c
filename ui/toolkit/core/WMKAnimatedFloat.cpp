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
            float const sum = current + step.load();
            progress.store(sum < 1.0f ? sum : 1.0f);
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
