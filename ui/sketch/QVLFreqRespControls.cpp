#include "ui/sketch/QVLFreqRespControls.h"

QVLFreqRespControls::QVLFreqRespControls(int elementId, QVLRange<float> frequencyRange, FilterBands bands,
                                         unsigned scaleControlId, unsigned sectionControlId,
                                         unsigned trackedControlId)
    : QVLSketch(elementId),
      mFrequencyRange(frequencyRange),
      mBands(std::move(bands.bands)),
      mControlIds(std::move(bands.controlIds)),
      mNoBand(std::move(bands.noBand)),
      mScaleControlId(scaleControlId),
      mSectionControlId(sectionControlId),
      mTrackedControlId(trackedControlId)
{
}

QVLFreqRespControls::~QVLFreqRespControls() = default;

QVLSketch::FocusRing QVLFreqRespControls::getFocusRing() { return {}; }
bool QVLFreqRespControls::handleMouse(MouseKind, juce::MouseEvent const&, std::vector<ParameterChange>&) { return false; }
void QVLFreqRespControls::handleArrowKey(juce::KeyPress const&, std::vector<int>&) {}
QVLChecked<int> QVLFreqRespControls::getFocusTarget() { return QVLSketch::getFocusTarget(); }
bool QVLFreqRespControls::keyPressed(juce::KeyPress const& key, juce::Component* c)
{
    return juce::WMKKeyHandler::keyPressed(key, c);
}
bool QVLFreqRespControls::keyStateChanged(bool down, juce::Component* c)
{
    return juce::WMKKeyHandler::keyStateChanged(down, c);
}
void QVLFreqRespControls::setHighlightedControl(int controlId) { mHighlightedControl = controlId; }
void QVLFreqRespControls::addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> components)
{
    QVLSketch::addSketchComponents(std::move(components));
}
bool QVLFreqRespControls::keyDown(HeldKey&) { return false; }
bool QVLFreqRespControls::isEventTarget(juce::Component*) { return true; }
void QVLFreqRespControls::setCurveHeights(float const*) {}
void QVLFreqRespControls::setValueHalfRange(float halfRange) { mValueHalfRange = halfRange; }
QVLFreqRespControls::BandAndKind QVLFreqRespControls::getBandForControl(int) const { return {mNoBand, ControlKind::frequency}; }
juce::Path QVLFreqRespControls::getHandlePath(FilterBand const&, ControlKind) { return {}; }
juce::Rectangle<float> QVLFreqRespControls::getLinkBarBounds() { return {}; }
void QVLFreqRespControls::updateBandControls(FilterBand const&, ControlKind) {}
