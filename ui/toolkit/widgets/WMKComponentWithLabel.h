#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace juce
{

/**
    A caption on the left of one widget, optionally marked "Optional": the
    rows of the dialog forms. The widget (mComponent) is the container's one
    child. The caption painter is written once, before it is installed, and
    has no hand-over. Message thread, except the painter's paint (render thread).
*/
template <typename T>
class WMKComponentWithLabel : public juce::WMKComponent
{
public:
    /** Draws the caption (and the marker) in mLabelBounds; written before it is installed. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

        /** Render thread: "Optional" right-aligned at size 10, then the caption left-aligned at size 14, both centred vertically. */
        void paint(SkCanvas* canvas) override
        {
            SkRect const area = SkRect::MakeXYWH(static_cast<float>(mLabelBounds.getX()),
                                                 static_cast<float>(mLabelBounds.getY()),
                                                 static_cast<float>(mLabelBounds.getWidth()),
                                                 static_cast<float>(mLabelBounds.getHeight()));
            if (mOptional)
                juce::WMKHelpers::drawTextInRect(canvas, "Optional",
                                                 juce::WMKTextStyle(1, 0x88ffffff, 2, 0xff111111, 0, 10.0f), 1, area);
            juce::WMKHelpers::drawTextInRect(canvas, mLabel.c_str(),
                                             juce::WMKTextStyle(0, 0xffffffff, 0, 0xff111111, 0, 14.0f), 1, area);
        }

        std::string mLabel;
        bool mOptional = false;
        /** The caption box in the container's coordinates. */
        juce::Rectangle<int> mLabelBounds;
    };

    /** The widget's size, the height of a row and the caption box every row uses. */
    static constexpr int kComponentWidth = 192;
    static constexpr int kComponentHeight = 26;
    static constexpr int kRowHeight = 34;
    static constexpr int kComponentTop = 4;

    /**
        Makes `component` the visible child, kComponentWidth x kComponentHeight
        at (componentX, kComponentTop); sizes the row to (componentX +
        kComponentWidth) x kRowHeight, keeping its position; installs the
        caption painter with the caption box (0, 4, 96, 26).
    */
    WMKComponentWithLabel(std::shared_ptr<T> component, int componentX, std::string const& label, bool optional)
        : mComponent(std::move(component)), mPainterOwner(std::make_shared<Painter>(scaffold.get())),
          mPainter(mPainterOwner.get())
    {
        addAndMakeVisible(mComponent.get());
        mComponent->setSize(kComponentWidth, kComponentHeight);
        mComponent->setTopLeftPosition(componentX, kComponentTop);
        setSize(componentX + kComponentWidth, kRowHeight);
        mPainter->mLabel = label;
        mPainter->mOptional = optional;
        mPainter->mLabelBounds = juce::Rectangle<int>(0, 4, 96, 26);
        setPainter(mPainterOwner);
    }

    ~WMKComponentWithLabel() override = default;

    /** The widget's own step (the row draws nothing that animates); false without a widget. */
    bool updateAnimations(bool force) override
    {
        if (mComponent == nullptr)
            return false;
        return mComponent->updateAnimations(force);
    }

    std::shared_ptr<T> mComponent;

private:
    std::shared_ptr<Painter> const mPainterOwner;

public:
    Painter* const mPainter;
};

} // namespace juce
