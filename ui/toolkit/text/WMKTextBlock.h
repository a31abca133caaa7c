#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <memory>
#include <string>

class SkCanvas;

namespace juce
{

/**
    A static block of styled text: one paragraph built from one or more runs,
    painted on the render thread. The block does not lay itself out: its owner
    adds the text, lays the paragraph out at a width, sizes the block from the
    paragraph's height and hands the paragraph to the painter, after which the
    block holds no paragraph and the next addText starts a new one. A handed-
    over paragraph is never changed again, so the render thread never paints
    one that is being built. Blocks are made with std::make_shared.

    Message thread, except the painter's paint (render thread).
*/
class WMKTextBlock : public juce::WMKComponent
{
public:
    /** Paints the paragraph it was handed, at the component's top-left corner; nothing else. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        /** Message thread: publishes the paragraph (atomic store) and leaves the argument empty. */
        void setParagraph(std::shared_ptr<juce::WMKParagraph>&& paragraph);

        /** Render thread: a laid-out, non-empty paragraph is painted at (0, 0); otherwise nothing. */
        void paint(SkCanvas* canvas) override;

        /** Stored by the message thread, loaded by the render thread. */
        QVLAtomicSharedPtr<juce::WMKParagraph> mParagraph;
    };

    WMKTextBlock();
    ~WMKTextBlock() override;

    /**
        Appends text as one run in a copy of mTextStyle, starting a new
        paragraph (reset without an ellipsis) when there is none, or resetting
        it while it is still empty.
    */
    void addText(std::string const& text);

    std::shared_ptr<Painter> const mPainter;
    /** The paragraph being built; emptied when it is handed to the painter. */
    std::shared_ptr<juce::WMKParagraph> mParagraph;
    /** The style of the next run: font 1, white, left, size 14 from construction. */
    juce::WMKTextStyle mTextStyle;
};

} // namespace juce
