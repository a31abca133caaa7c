#pragma once

#include "definitions/QVLFilterBand.h"
#include "dsp/core/QVLChecked.h"
#include "platform/canvas/SkColor.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/core/WMKKeyHandler.h"
#include "vector/QVLComplex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

/**
    The editable handles of one filter section, laid over that section's
    response display (the curve and the grid are other elements in the same
    rectangle).

    Each band has a circular main handle: x is the band's frequency on the
    logarithmic axis of mFrequencyRange, y its resonance on a linear axis
    running from -R at the bottom edge to +R at the top (R = mValueHalfRange).
    A band with a slope parameter has a small square beside the main handle
    that sits up to 29 points above or below it; a dashed line joins each main
    handle to the curve straight above or below it; the link bar along the
    bottom spans the first two bands; the strip along the right edge stands
    for the section's scale parameter.

    The element draws everything but the circles into its one layer. The
    circles are painted by the bands' sketch controls, which the element
    places over the handles at every redraw and equips with paintHandle.
    Dragging, resets, arrow keys and moving focus between a band's controls
    are in QVLFreqRespControlsInput.cpp.

    Threads: built, fed and drawn on the render thread, mouse and keys on the
    message thread, all under the sketch host's mutex. The owner writes
    mParameterValues every frame and reads mScaleStripHover; the render side
    reads mActiveControlId for the focus ring: those are atomic.
*/
class QVLFreqRespControls : public QVLSketch, public juce::WMKKeyHandler
{
public:
    using FilterBand = QVLFilterBand;
    using FilterBands = QVLFilterBands;
    using ControlKind = QVLFilterBand::ControlKind;

    /** A band found by one of its control ids, and that id's role in it. */
    struct BandAndKind
    {
        FilterBand band;
        ControlKind kind = ControlKind::frequency;
    };

    static constexpr float kHandleDiameter = 36.0f;
    static constexpr float kSlopeHandleSize = 13.0f;
    /** From a main handle's edge to its slope square's centre. */
    static constexpr float kSlopeHandleGap = 11.0f;
    static constexpr float kScaleStripWidth = 20.0f;
    static constexpr float kLinkBarHeight = 10.0f;
    static constexpr float kLinkBarMinWidth = 10.0f;
    /** Between the link bar's bottom and the element's bottom edge. */
    static constexpr float kLinkBarInset = 5.0f;

    /**
        bands needs at least two bands (the link bar spans the first two; with
        fewer every draw throws std::out_of_range("vector")), each with its
        resonanceId set and a distinct id other than -1; its controlIds cover
        every band's ids. sectionControlId (outside 0 to 47) stands for the
        link bar; trackedControlId is one more parameter whose value is kept
        when it is below 48. Throws std::out_of_range("map::at:  key not
        found") for an element id without a definition.
    */
    QVLFreqRespControls(int elementId, QVLRange<float> frequencyRange, FilterBands bands, unsigned scaleControlId,
                        unsigned sectionControlId, unsigned trackedControlId);
    ~QVLFreqRespControls() override;

    FocusRing getFocusRing() override;
    bool handleMouse(MouseKind kind, juce::MouseEvent const& event, std::vector<ParameterChange>& changes) override;
    void handleArrowKey(juce::KeyPress const& key, std::vector<int>& touchedParameters) override;
    /** With the link bar active and exactly two bands, the first band's resonance; else the base's answer. */
    QVLChecked<int> getFocusTarget() override;
    /** Both bases declare the key-listener entry points: the key handler's turn them into keyDown and keyUp. */
    bool keyPressed(juce::KeyPress const& key, juce::Component* originatingComponent) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent) override;
    void setHighlightedControl(int controlId) override;
    void addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> components) override;

    /** Up and down on a band's frequency control go to its resonance control, left and right the other way. */
    bool keyDown(HeldKey& event) override;
    /** Every key event is for this handler: it only hands keys on to the band controls. */
    bool isEventTarget(juce::Component* component) override;

    /**
        heights holds trunc(W) + 1 values, the curve's height above the bottom
        edge at each pixel column; the dashed lines then end on the curve.
    */
    void setCurveHeights(float const* heights);
    /** The vertical half range R; a changed value redraws the handles. */
    void setValueHalfRange(float halfRange);

    /** The first band holding id and id's kind in it; mNoBand and frequency when no band does. */
    BandAndKind getBandForControl(int id) const;
    /** The handle of that kind in element coordinates: the main circle, a slope square, or empty. */
    juce::Path getHandlePath(FilterBand const& band, ControlKind kind);
    /** The link bar; std::out_of_range("vector") with fewer than two bands. */
    juce::Rectangle<float> getLinkBarBounds();
    /** Shows the band's control of the selected kind, hides its others and sets who takes the mouse. */
    void updateBandControls(FilterBand const& band, ControlKind selected);

    /** Frequencies (Hz) at the left and right edges. */
    QVLRange<float> mFrequencyRange;
    std::vector<FilterBand> mBands;
    std::vector<unsigned> mControlIds;
    FilterBand mNoBand;
    /** The section's scale parameter: the strip along the right edge. */
    std::uint32_t mScaleControlId = 0;
    /** Stands for the link bar (outside 0 to 47). */
    std::uint32_t mSectionControlId = 0;
    std::uint32_t mTrackedControlId = 0;
    /** The control id the user last took hold of; -1 for none. */
    std::atomic<int> mActiveControlId{-1};
    /** Plain value of every tracked parameter; the owner stores into it every frame. */
    std::map<unsigned, std::atomic<float>> mParameterValues;
    /** Normalised values at the last drag anchor. */
    std::map<unsigned, float> mDragStartValues;
    /** y of the curve at each band's main-handle x. */
    std::vector<float> mCurveY;
    /** R: -R on the bottom edge, +R on the top edge. */
    float mValueHalfRange = 12.0f;
    /** The pointer is over the scale strip; the owner highlights the level scale. */
    std::atomic<bool> mScaleStripHover{false};

private:
    float width() const;
    float height() const;
    /** The handle's rectangle without building a path; empty for extra. */
    juce::Rectangle<float> handleBounds(FilterBand const& band, ControlKind kind);
    juce::Point<float> mainHandleCentre(FilterBand const& band);
    float bandFrequency(FilterBand const& band);
    float verticalValue(FilterBand const& band);
    float plainValue(unsigned id);
    juce::WMKSketchControl* controlFor(unsigned parameterIndex) const;
    void markHandlesDirty();

    void drawHandles(SkCanvas* canvas);
    void drawBand(SkCanvas* canvas, std::size_t index, SkPaint& shadow, SkColor4f colour);
    void placeBandControls();
    static void paintHandle(SkCanvas* canvas, juce::WMKSketchControl::ControlPainter* painter);

    /** The first band holding id, and id's kind there; mNoBand and frequency when none does. Copies nothing. */
    FilterBand const& findBand(int id, ControlKind& kind) const;

    // Interaction (QVLFreqRespControlsInput.cpp).
    bool mouseDown(juce::MouseEvent const& event);
    void takeDragStartValues();
    /**
        The control id under the point: a band control, the link bar, the
        scale strip (whose control steps up once with the modifiers) or -1.
    */
    int hitControlAt(juce::Point<float> position, int modifiers);
    void resetDragState();
    void appendBandChanges(juce::MouseEvent const& event, MouseKind kind, juce::Point<float> offset,
                           std::vector<ParameterChange>& changes);
    void appendLinkBarDefaults(int modifiers, std::vector<ParameterChange>& changes);
    /** Keeps the resonances appended from first on within the range the display shows. */
    void limitResonances(std::vector<ParameterChange>& changes, std::size_t first);
    void takeKeyboardFocus(int parameterIndex, bool doubleClick) const;
    bool handOverKey(HeldKey& event, int parameterIndex) const;

    float frequencyForDrag(QVLChecked<int> id, float dx);
    float resonanceForVerticalDrag(FilterBand const& band, float dy);
    float valueForVerticalDrag(FilterBand const& band, ControlKind kind, float dy);
    static float quantisedPlainValue(unsigned index, float normalised);
    static void appendDefaultChange(std::vector<ParameterChange>& changes, unsigned index);

    juce::Point<float> mDragAnchor;
    bool mDragging = false;
    std::int32_t mDragControlId = -1;
    std::int32_t mPressedControlId = -1;
    std::int32_t mDragModifiers = 0;
    /** 0 undecided, 1 horizontal, 2 vertical. */
    std::int32_t mDragAxis = 0;
};
