#pragma once

#include "engine/handover/QVLDataMover.h"
#include "engine/handover/WMKSignals.h"
#include "ui/controls/WMKSlider.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKFocusRing.h"
#include "ui/toolkit/core/WMKKeyHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

class SkCanvas;

namespace juce
{

/**
    Two parameters that form a range on one horizontal track: two slider
    halves stacked above and below the track's centre line, a band between
    their handles and connectors from the band to each handle. Dragging a
    handle moves one end; a press in the gap around the centre line moves
    both ends by the same drag; arrow keys step both ends, the lower first.
    It has no parameter of its own: every change goes through a half.

    Threads: message thread, except the painter (render thread), which reads
    its own data mover and the first half's painter.
*/
class WMKRangeControl : public juce::WMKComponent,
                        public juce::WMKFocusRing,
                        public WMKSignals::Trackable,
                        public juce::WMKKeyHandler
{
public:
    class Painter;
    class WMKKeyboardFocusTraverser;

    /** The range over parameters a (index i) and b (index j), which it does not own. */
    WMKRangeControl(juce::WMKAudioParameter* a, std::uint32_t i, juce::WMKAudioParameter* b, std::uint32_t j,
                    juce::WMKControl::Environment environment = {});
    ~WMKRangeControl() override;

    /** The painter data must be refreshed at the next animation update. */
    void markDirty();
    /** Takes clicks only while both halves and their ancestors are enabled. */
    void updateClickability();

    bool updateAnimations(bool force) override;

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusLost(juce::Component::FocusChangeType cause) override;
    void resized() override;
    bool keyDown(juce::WMKKeyHandler::HeldKey& key) override;
    bool keyUp(juce::WMKKeyHandler::HeldKey& key) override;

    juce::WMKSlider& getLower() const noexcept { return *mLower; }
    juce::WMKSlider& getUpper() const noexcept { return *mUpper; }
    std::shared_ptr<Painter> const& getPainter() const noexcept { return mPainter; }
    bool isPressed() const noexcept { return mPressed.load(); }

private:
    void passFocusOn();
    void updateOpacity();

    std::shared_ptr<juce::WMKSlider> mLower;
    std::shared_ptr<juce::WMKSlider> mUpper;
    std::shared_ptr<Painter> mPainter;
    std::atomic<bool> mPressed{false};
    std::atomic<bool> mDirty{false};
};

/** The band between the handles, its edges and the connectors, over the first half's parameter drawings. */
class WMKRangeControl::Painter : public juce::WMKSkiaComponent::PainterBase
{
public:
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    struct Band
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };

    struct Data
    {
        Point lowerCentre;
        Point upperCentre;
        Band band;
        std::uint32_t bandColour = 0;
    };

    Painter(juce::WMKRangeControl& owner, std::shared_ptr<juce::WMKSlider::ControlPainter> lowerPainter);

    void paint(SkCanvas* canvas) override;

    /** colour overlaid with overlay as JUCE's Colour::overlaidWith does. */
    static std::uint32_t overlaid(std::uint32_t colour, std::uint32_t overlay);

    std::shared_ptr<juce::WMKSlider::ControlPainter> const mLowerPainter;
    QVLDataMover<Data> mDataMover;
};

/** Keyboard focus among the halves while the range control has it: the first half, then the second. */
class WMKRangeControl::WMKKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    WMKKeyboardFocusTraverser(juce::WMKSlider& lower, juce::WMKSlider& upper);

    juce::Component* getDefaultComponent(juce::Component* parent) override;
    juce::Component* getNextComponent(juce::Component* current) override;
    juce::Component* getPreviousComponent(juce::Component* current) override;

private:
    static juce::Component* ifFocusable(juce::WMKSlider& half);

    juce::WMKSlider& mLower;
    juce::WMKSlider& mUpper;
};

} // namespace juce
