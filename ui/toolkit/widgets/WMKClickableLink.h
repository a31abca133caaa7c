#pragma once

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKShapedText.h"

#include <atomic>
#include <memory>
#include <string>

class SkCanvas;

namespace juce
{

/**
    An underlined piece of text that opens a web address in the browser when
    pressed (through openAddressInBrowser). Shows the pointing hand over it.

    Message thread, except the painter's paint (render thread). The text
    crosses to the painter by an atomic shared-pointer store plus the atomic
    mTextChanged; the painter shapes it on its first paint after a change.
*/
class WMKClickableLink : public juce::WMKComponent
{
public:
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        /**
            Render thread: reshapes the text after a change (bold, size 20,
            white, centred), draws it centred and 2 px above the middle, with a
            2 px underline of white at alpha 0x55 3 px below the baseline.
        */
        void paint(SkCanvas* canvas) override;

        std::atomic<bool> mTextChanged{ false };
        /** Stored by the message thread, loaded by the render thread. */
        QVLAtomicSharedPtr<std::string> mText;
        /** Render thread only. */
        juce::WMKShapedText mShapedText;
    };

    WMKClickableLink();
    ~WMKClickableLink() override;

    /** Message thread: the text to show and the address to open (UTF-8); repaints. */
    void setLink(std::string const& text, std::string const& url);

    /** The pointing-hand cursor, on every move over the link. */
    void mouseMove(juce::MouseEvent const& e) override;
    /** Opens the address; nothing when it is empty. */
    void mouseDown(juce::MouseEvent const& e) override;

    /** The address last given to setLink. */
    juce::URL const& url() const { return mUrl; }

private:
    std::shared_ptr<Painter> const mPainterOwner;

public:
    Painter* const mPainter;

private:
    juce::URL mUrl;
};

} // namespace juce
