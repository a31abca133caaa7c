#include "ui/sketch/WMKSketchPublic.h"

void WMKSketchPublic::setHostPosition(double ppqPosition, double tempoBpm)
{
    std::lock_guard lock(mMutex);
    if (ppqPosition != mHostPosition.ppqPosition || tempoBpm != mHostPosition.tempoBpm)
    {
        mHostPosition = {ppqPosition, tempoBpm};
        mHostPositionChanged = true;
    }
}

void WMKSketchPublic::initializeSketch()
{
    std::lock_guard lock(mMutex);
    if (mSketch != nullptr)
        mSketch->setHostPosition(mHostPosition.ppqPosition, mHostPosition.tempoBpm);
}

void WMKSketchPublic::adoptPanel(std::unique_ptr<WMKSketchAbstract> panel)
{
    std::unique_ptr<WMKSketchAbstract> previous;
    {
        std::lock_guard lock(mMutex);
        previous = std::exchange(mSketch, std::move(panel));
        if (mSketch != nullptr)
            initializeSketch();
    }
}

WMKSketchPublic::HostPosition WMKSketchPublic::hostPosition() const
{
    std::lock_guard lock(mMutex);
    return mHostPosition;
}
