#pragma once

#include "ui/controls/WMKControl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{

/**
    The control of kinds 7 and 8: one state rectangle per value of a choice
    parameter, the current one framed. Kind 7 is a segmented switch with
    drawn state labels (style 7 draws a power symbol instead); kind 8 is a
    frame that moves between the rectangles. A state's plain value is its
    index. Message thread; the painter reads the toggle record and the eased
    frame rectangle (one 16-byte value, stored and loaded whole).
*/
class WMKToggle : public juce::WMKControl
{
public:
    class ControlPainter;

    /** What the painter reads of the toggle; written at construction only. */
    struct Record
    {
        WMKParameterDefinition const* definition = nullptr;
        /** Kind 7 other than style 7: draws state labels. */
        bool segmented = false;
        std::vector<Rect> stateRects;
    };

    static constexpr std::int32_t powerSymbolStyle = 7;
    /** The frame's movement to a new state. */
    static constexpr float kFrameMoveMs = 75.0f;
    /** A click on the selected segment flips it only this long after the click that focused the control. */
    static constexpr std::int64_t kFocusClickGuardMs = 50;

    /**
        The toggle of parameter index over parameter; stateRects are the
        record's state rectangles in editor coordinates, one per state.
    */
    WMKToggle(juce::WMKAudioParameter* parameter, std::uint32_t index,
              std::vector<WMKParameterDefinition::Area> const& stateRects, Environment environment = {});
    ~WMKToggle() override;

    /** Moves the parameter to its next value, wrapping to the minimum; opens no gesture. */
    void advance();

    /** The state index of a normalised value. */
    std::uint32_t stateOf(float normalised) const;

    Record const& getRecord() const noexcept { return mRecord; }
    ControlPainter& getTogglePainter() const noexcept { return *mTogglePainter; }
    /** The eased rectangle of the current state. */
    Rect getHandle() const noexcept { return mHandle; }

    void mouseMove(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    void resized() override;
    bool keyDown(juce::WMKKeyHandler::HeldKey& key) override;
    bool keyUp(juce::WMKKeyHandler::HeldKey& key) override;
    void updatePainterData() override;
    void beginKeyStep(juce::WMKKeyHandler::HeldKey const& key) override;

private:
    Record mRecord;
    std::shared_ptr<ControlPainter> mTogglePainterRef;
    ControlPainter* mTogglePainter = nullptr;
    Rect mHandle;

    /** The first state rectangle holding p (left and top edges in, right and bottom out); −1 for none. */
    int stateAt(juce::Point<float> p) const noexcept;
    void setState(int state);
    void handlePress(juce::MouseEvent const& e);
    void handleRelease(juce::MouseEvent const& e);
    /** Kind 7 with more than two states: steps toward the neighbour that lies in the key's direction. */
    void stepTowardKey(juce::WMKKeyHandler::HeldKey const& key);
    void updateFocusRing();
};

} // namespace juce
