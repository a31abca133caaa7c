#include "ui/sketch/WMKSketchPublic.h"

#include "ui/toolkit/core/WMKComponent.h"

bool WMKSketchPublic::KeyForwarder::keyPressed(juce::KeyPress const& key, juce::Component*)
{
    return mHost.keyPressed(key);
}

WMKSketchPublic::WMKSketchPublic(juce::AudioProcessor& processor, bool gpuAccelerated)
    : mProcessor(processor), mGpuAccelerated(gpuAccelerated)
{
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
}

WMKSketchPublic::~WMKSketchPublic()
{
    // The panel goes first, while everything it may call back into still exists.
    std::unique_ptr<WMKSketchAbstract> panel;
    {
        std::lock_guard lock(mMutex);
        panel = std::move(mSketch);
    }
}

void WMKSketchPublic::setDoubleClickKeyEntry(std::int32_t mode)
{
    mDoubleClickKeyEntry.set(mode);
    setMouseClickGrabsKeyboardFocus(mode != 1);
}

bool WMKSketchPublic::exchangeParameterPair(std::size_t index, ParameterPair pair) noexcept
{
    if (index >= kParameterCount)
        return false;
    ParameterPair const old = mParameterPairs[index].exchange(pair, std::memory_order_acq_rel);
    if (old.value == pair.value && old.previous == pair.previous)
        return false;
    mParametersChanged.store(true, std::memory_order_release);
    return true;
}

WMKSketchPublic::ParameterPair WMKSketchPublic::parameterPair(std::size_t index) const noexcept
{
    if (index >= kParameterCount)
        return {};
    return mParameterPairs[index].load(std::memory_order_acquire);
}

void WMKSketchPublic::setControl(unsigned parameterIndex, std::shared_ptr<juce::WMKControl> control)
{
    mControls.insert_or_assign(parameterIndex, std::move(control));
}

std::shared_ptr<juce::WMKControl> WMKSketchPublic::control(unsigned parameterIndex) const
{
    auto const found = mControls.find(parameterIndex);
    return found == mControls.end() ? nullptr : found->second;
}

void WMKSketchPublic::setElementParameterState(unsigned elementId, unsigned parameterIndex, bool state)
{
    std::lock_guard lock(mMutex);
    mElementStates.insert_or_assign(std::make_pair(elementId, parameterIndex), state);
}

bool WMKSketchPublic::elementParameterState(unsigned elementId, unsigned parameterIndex) const
{
    std::lock_guard lock(mMutex);
    auto const found = mElementStates.find(std::make_pair(elementId, parameterIndex));
    return found != mElementStates.end() && found->second;
}

void WMKSketchPublic::updateSketch(std::weak_ptr<MeterMessaging> meterMessaging, WMSketchAudioParams audioDescription)
{
    std::lock_guard lock(mMutex);
    mMeterMessaging = std::move(meterMessaging);
    mAudioDescription = audioDescription;
}

std::shared_ptr<MeterMessaging> WMKSketchPublic::meterMessaging() const
{
    std::lock_guard lock(mMutex);
    return mMeterMessaging.lock();
}

WMSketchAudioParams WMKSketchPublic::audioDescription() const
{
    std::lock_guard lock(mMutex);
    return mAudioDescription;
}

void WMKSketchPublic::renderFrame(juce::OpenGLContext* context, float drawingScale)
{
    std::lock_guard lock(mMutex);
    bool const checkScale = mCheckScale.exchange(false, std::memory_order_acq_rel);
    if (mSketch != nullptr)
        mSketch->renderFrame(context, drawingScale, checkScale);
}

void WMKSketchPublic::renderToTarget(juce::WMKRenderContext&,
                                     juce::WMKOpenGLContext::MultisampleTarget& target, int lowestLayer,
                                     int highestLayer)
{
    std::lock_guard lock(mMutex);
    if (mSketch != nullptr)
        mSketch->renderToTarget(nullptr, &target, lowestLayer, highestLayer);
}

void WMKSketchPublic::composite(juce::OpenGLContext* context)
{
    std::lock_guard lock(mMutex);
    if (mSketch != nullptr)
        mSketch->composite(context);
}

void WMKSketchPublic::releaseGLResources()
{
    std::lock_guard lock(mMutex);
    if (mSketch != nullptr)
        mSketch->releaseGLResources();
}

void WMKSketchPublic::filesDropped(juce::StringArray const& files, int x, int y)
{
    std::lock_guard lock(mMutex);
    std::vector<QVLSketch::ParameterChange> changes;
    if (mSketch != nullptr)
        mSketch->filesDropped(files, x, y, changes);
}

bool WMKSketchPublic::isInterestedInFileDrag(juce::StringArray const& files)
{
    std::lock_guard lock(mMutex);
    return mSketch != nullptr && mSketch->isInterestedInFileDrag(files);
}

bool WMKSketchPublic::keyPressed(juce::KeyPress const& key)
{
    std::lock_guard lock(mMutex);
    return mSketch != nullptr && mSketch->keyPressed(key, this);
}

void WMKSketchPublic::mouseMove(juce::MouseEvent const&) {}
void WMKSketchPublic::mouseEnter(juce::MouseEvent const&) {}
void WMKSketchPublic::mouseExit(juce::MouseEvent const&) {}

void WMKSketchPublic::mouseDown(juce::MouseEvent const& e)
{
    // No element takes a right click: it goes on up to the editor, which opens its context menu.
    if (e.mods.isRightButtonDown())
        juce::WMKComponent::passMouseDownToParent(*this, e);
}

void WMKSketchPublic::mouseDrag(juce::MouseEvent const&) {}
void WMKSketchPublic::mouseUp(juce::MouseEvent const&) {}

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
