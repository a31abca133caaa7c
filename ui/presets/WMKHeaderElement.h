#pragma once

#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/presets/WMKPresetElement.h"
#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/text/WMKShapedText.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SkCanvas;

namespace juce
{

/**
    One collapsible section of the preset list: a 20 px band with the open /
    close arrow and the section's name, and the section's rows below it from
    y 21. It turns the rows' mouse events into selection, menu requests and,
    in user sections of two or more presets, drag reordering, which the
    controller carries out on release (it rewrites the user file and reloads;
    the view then builds a new list).

    The open state is the controller's section flag, written only through
    WMKPresetController::setSectionOpened, so a rebuilt list shows the same
    sections open.

    Geometry (width w, height h): band (0, 0, w, 20), arrow (0, 0, 20, 20),
    title from x 20 centred in the band, line under the band at y 20 while
    open, separator at y h - 1 unless last, drag overlay (0, 20, w, h - 20).
    Palette: 0x3000008 band (shaded per theme), 0x3000005 title and arrow,
    0x3000001 drop indicator.

    Threads: message thread, except the painters (render thread), whose
    changing fields are atomics read relaxed.
*/
class WMKHeaderElement : public juce::WMKMetaComponentWithBackground, public WMKSignals::Trackable
{
public:
    /** The band: gradient, lines and title. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        Painter(juce::WMKSkiaComponent::Scaffold* owner, juce::WMKShapedText title, bool isLast);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;

        std::atomic<bool> mIsOpen{ false };
        /** The last section draws no separator at its bottom. */
        bool const mIsLast;
        /** Shaped once, before the painter is installed. */
        juce::WMKShapedText const mTitle;
    };

    /**
        The transparent overlay over the rows that shows where a dragged preset
        would land. It takes no clicks and is only ever added in user sections.
    */
    class DraggableElement : public juce::WMKComponent
    {
    public:
        /** A 3 px line across the overlay at mIndicatorY while visible. */
        class Painter : public juce::WMKSkiaComponent::PainterBase
        {
        public:
            explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
            ~Painter() override;

            void paint(SkCanvas* canvas) override;

            /** In overlay coordinates. */
            std::atomic<std::int32_t> mIndicatorY{ 0 };
            std::atomic<bool> mIndicatorVisible{ false };
        };

        /** A drop that moves the preset: where it goes in the section, and where the indicator sits. */
        struct Drop
        {
            unsigned newPosition = 0;
            int indicatorY = 0;
        };

        explicit DraggableElement(std::vector<std::shared_ptr<juce::WMKPresetElement>> rows);
        ~DraggableElement() override;

        /** Starts a drag of the row at position when the section has two rows or more and position is one of them. */
        void startDrag(unsigned position);
        /** Back to idle: hidden, nothing dragged, no offset, no indicator. */
        void endDrag();
        /** The move that a release now would make, from mDragPosition and mDragOffset; none when it moves nothing. */
        std::optional<Drop> dropPosition() const;
        /** Publishes the indicator for the current drop position and raises the dirty flag. */
        void updateIndicator();

        bool mIsDragging = false;
        unsigned mDragPosition = 0;
        /** Vertical mouse travel since the press, whole pixels. */
        std::int32_t mDragOffset = 0;
        std::vector<std::shared_ptr<juce::WMKPresetElement>> const mRows;
        std::shared_ptr<Painter> const mPainter;
    };

    /** The header of section sectionIndex of the controller, with its rows; an invalid index gives an empty closed
     * band. */
    WMKHeaderElement(std::shared_ptr<WMKPresetController> const& controller, unsigned sectionIndex);
    ~WMKHeaderElement() override;

    /** Any click on the band toggles the section. */
    void mouseDown(juce::MouseEvent const& e) override;
    /** Consumes nothing: keys go on to the list. */
    bool keyPressed(juce::KeyPress const& key) override;
    /** Stacks the rows from y 21 and spans the overlay over them. */
    void resized() override;
    /** The rows' and the arrow's animation steps, ORed. */
    bool updateAnimations(bool force) override;

    /** Flips the section's open flag in the controller and applies it. */
    void toggleOpen();
    /** Slot on sectionOpened: applies the controller's flag when s is this section. */
    void onSectionOpened(unsigned sectionIndex);
    /** Slot on every row's mMouseSignal: selection, menu request, drag and drop. */
    void rowMouseEvent(std::string uuid, juce::MouseEvent const& event, bool released);

    /** Emitted after the header applied its section's open state. */
    WMKSignals::Signal<void()> sectionToggled;
    /** A row was pressed with the popup-menu button (the right one on Linux): its preset's uuid, once per press. */
    WMKSignals::Signal<void(std::string)> menuRequested;

    std::shared_ptr<WMKPresetController> const mPresetController;
    unsigned const mSectionIndex;
    /** The section comes from the factory file: no reordering. */
    bool const mIsFactory;
    /** Entry index of the section's first preset. */
    std::uint32_t const mFirstIndex;
    /** Id 0, state 1 open (U+E113), state 0 closed (U+E114). */
    juce::WMKTextButton mArrowButton;
    std::vector<std::shared_ptr<juce::WMKPresetElement>> mRows;
    std::unique_ptr<DraggableElement> mDraggable;
    std::shared_ptr<Painter> mPainter;

private:
    /** Whether the controller has this header's section and it is open. */
    bool sectionIsOpen() const;
    /** Rows shown or hidden, height, arrow, painter; then sectionToggled. */
    void applyOpenState(bool opened);
    /** The release of a drag: the move, if any, then idle. */
    void dropDraggedRow();
    /** A press or drag that is not a menu request. */
    void pressOrDragRow(std::string const& uuid, juce::MouseEvent const& event);
    /** menuRequested, once per press of the popup-menu button. */
    void requestMenu(std::string const& uuid, juce::MouseEvent const& event);

    /** When the press that last asked for a menu went down. */
    juce::Time mLastMenuPress;
};

} // namespace juce
