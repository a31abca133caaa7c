#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "engine/handover/QVLDataMover.h"
#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKTextData.h"
#include "ui/toolkit/text/WMKTextStyle.h"
#include "ui/toolkit/widgets/WMKTooltipClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SkCanvas;

namespace juce
{

/**
    The toolkit's one button: any number of states (at least one), each with
    its own content (shaped text, a drawing or a paragraph) and opacity. A
    plain click or Return steps to the next state (unless mCycleOnClick is
    off) and emits mClicked (state, id); Ctrl+click and Alt+click go to their
    own signals; a right click goes to the parent. It shows a hover tint and a
    tooltip, plays a press animation and blinks when its owner asks.

    Palette ids: 0 fill and 1 outline in state 0, 2 fill and 3 outline in the
    other states, 4 tint over the fill and 5 tint over the outline while
    hovered or focused.

    Message thread only. Owners configure a button by writing the painter's
    staging Data (shape, outline, shadow, contentOffset), publishing it and
    raising mRepaintPending, and by setting the public flags below.
*/
class WMKTextButton : public juce::WMKComponent, public juce::WMKTooltipClient, public WMKSignals::Trackable
{
public:
    /** The content of one state; never changed once stored. Only the first present field is drawn. */
    struct ButtonData
    {
        std::unique_ptr<juce::WMKTextData> text;
        std::unique_ptr<juce::WMDrawingData> drawing;
        std::unique_ptr<juce::WMKParagraph> paragraph;
    };

    /**
        Draws the button on the render thread: the background shape in colours
        eased between "off" and "on", the hover tint, the outline, the current
        state's content, grown by the press animation.
    */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        /** What the button hands over; trivially copyable. */
        struct Data
        {
            float stateAlpha = 1.0f;
            float blinkAlpha = 1.0f;
            bool outline = false;
            bool shadow = false;
            /** True in every state but 0. */
            bool on = false;
            /** 0 circle, 1 rounded rectangle, 3 rectangle; 2 and any other value the check box. */
            std::int32_t shape = 0;
            bool hover = false;
            /** Relative growth of the content at the peak of the press animation. */
            float popAmount = 0.0f;
            SkPoint contentOffset{ 0.0f, 0.0f };
        };

        /** Two records: 0 the press animation, 1 the blink. */
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;

        /** The check box's tick, read from its path stream: eight points, non-zero winding, in 0..13.7 x 0..10. */
        static juce::Path tick();

        QVLDataMover<Data> mData;
        /** The eased "on" amount last drawn; render thread only. */
        float mOnAmount = 0.0f;
        /** The current state's content: stored by the message thread, loaded by the render thread. */
        QVLAtomicSharedPtr<ButtonData> mButtonData;
    };

    /** numStates below 2 gives one state. */
    WMKTextButton(unsigned buttonId, unsigned numStates);
    ~WMKTextButton() override;

    /** Selects a state; an index at or beyond the number of states is ignored. */
    void setState(unsigned index, bool restartAnimation);
    /** Sets one state's content; index must be below the number of states (not checked). */
    void setStateData(unsigned index, std::shared_ptr<ButtonData> data, bool restartAnimation);
    /** One text content shared by every state. */
    void setText(std::string const& text, juce::WMKTextStyle const& style, bool restartAnimation);
    /** Text content for one state; a state beyond the last is ignored. */
    void setStateText(unsigned state, std::string const& text, juce::WMKTextStyle const& style, bool restartAnimation);
    /** State 0 takes no mouse clicks (Return still works). */
    void disableClicksInState();
    /** Emits mBlinkFinished (mButtonId); the blink record's finished signal calls it. */
    void notifyBlinkFinished();

    /** A text record for ButtonData::text: the text in the main block, centred, visible. */
    static std::unique_ptr<juce::WMKTextData> makeTextData(std::string const& text, juce::WMKTextStyle const& style);

    void mouseEnter(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    bool keyPressed(juce::KeyPress const& key) override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusLost(juce::Component::FocusChangeType cause) override;
    void resized() override;
    void resetInteraction() override;
    /**
        The UI tick's step: writes blinkAlpha while the blink runs, emits the
        records' finished signals, and returns true (raising the scaffold's
        dirty flag) for a pending repaint, a running record or force.
    */
    bool updateAnimations(bool force) override;

    unsigned currentState() const { return mCurrentState; }
    unsigned numStates() const { return mNumStates; }
    unsigned buttonId() const { return mButtonId; }
    /** The content of a state (may be empty). */
    std::shared_ptr<ButtonData> const& stateData(unsigned index) const { return mStateData.at(index); }

    /** (state, button id) after a click or Return. */
    WMKSignals::Signal<void(unsigned, unsigned)> mClicked;
    /** The button id after a click with exactly Alt held. */
    WMKSignals::Signal<void(unsigned)> mAltClicked;
    /** The button id after a click with exactly Ctrl (the command modifier) held. */
    WMKSignals::Signal<void(unsigned)> mCommandClicked;
    /** The button id each time a run of the blink animation has ended. */
    WMKSignals::Signal<void(unsigned)> mBlinkFinished;

private:
    /** Steps to the next state (or stays) and emits mClicked. */
    void click();
    /** Takes clicks unless the current state is listed in mClickDisabledStates. */
    void applyClickFlags();

    // Members are declared in the order that makes destruction release the
    // state lists first, then the painter reference, then the signals.
    unsigned const mButtonId;
    unsigned const mNumStates;
    std::shared_ptr<Painter> const mPainterOwner;

public:
    /** The painter, owned by mPainterOwner and the scaffold. */
    Painter* const mPainter;
    /** The next animation step reports a change. */
    bool mRepaintPending = true;
    /** Hovering publishes the tooltip. */
    bool mTooltipsEnabled = true;

private:
    std::vector<std::int32_t> mClickDisabledStates;

public:
    /** A click or Return advances the state. */
    bool mCycleOnClick = true;
    /** The pointing-hand cursor while hovered. */
    bool mHandCursor = false;

private:
    unsigned mCurrentState = 0;
    std::vector<std::shared_ptr<ButtonData>> mStateData;

public:
    /** Each state's content opacity. */
    std::vector<float> mStateAlpha;
};

} // namespace juce
