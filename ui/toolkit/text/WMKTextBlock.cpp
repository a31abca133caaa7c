/*
 * Collects text runs into a paragraph on one thread and paints a handed-over one on another, with
 * an atomic shared pointer between them. The painter holds its own reference while it paints. A
 * paragraph replaced meanwhile therefore lives until paint returns.
 */
#include "ui/toolkit/text/WMKTextBlock.h"

#include "platform/canvas/SkCanvas.h"

namespace juce
{

WMKTextBlock::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKTextBlock::Painter::~Painter() = default;

void WMKTextBlock::Painter::setParagraph(std::shared_ptr<juce::WMKParagraph>&& paragraph)
{
    mParagraph.store(std::move(paragraph));
    // Empties the caller's pointer whether or not store moved from it, so the caller keeps no
    // reference through which to change a published paragraph.
    paragraph.reset();
}

void WMKTextBlock::Painter::paint(SkCanvas* canvas)
{
    auto const paragraph = mParagraph.load();
    if (paragraph == nullptr || paragraph->mEmpty || !paragraph->mLaidOut || paragraph->mParagraph == nullptr)
        return;
    paragraph->mParagraph->paint(canvas, 0.0f, 0.0f);
}

WMKTextBlock::WMKTextBlock()
    : mPainter(std::make_shared<Painter>(scaffold.get())),
      mTextStyle(1, 0xffffffff, 0, 0xff111111, 0, 14.0f)
{
    setPainter(mPainter);
}

WMKTextBlock::~WMKTextBlock() = default;

void WMKTextBlock::addText(std::string const& text)
{
    if (mParagraph == nullptr)
    {
        mParagraph = std::make_shared<juce::WMKParagraph>();
        mParagraph->reset(false);
    }
    else if (mParagraph->mEmpty)
    {
        mParagraph->reset(false);
    }
    mParagraph->addText(text, mTextStyle);
}

} // namespace juce
