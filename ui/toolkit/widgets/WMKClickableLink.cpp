/*
 * Shows a line of centred, underlined text and hands an address to the browser on a press. setLink
 * runs on the message thread and leaves the new text for the painter. The next paint picks it up,
 * shapes it once and keeps the result for later paints. The address stays on the component, since
 * only mouseDown needs it.
 */
#include "ui/toolkit/widgets/WMKClickableLink.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "ui/toolkit/resources/WMKAddressOpener.h"

namespace juce
{

WMKClickableLink::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKClickableLink::Painter::~Painter() = default;

void WMKClickableLink::Painter::paint(SkCanvas* canvas)
{
    // The exchange clears the flag before the text is loaded, so a setLink that lands in between
    // raises it again and the next paint reshapes.
    if (mTextChanged.exchange(false))
    {
        auto const text = mText.load();
        if (text != nullptr && !text->empty())
            mShapedText.shape(*text, juce::WMKTextStyle(2, 0xffffffff, 1, 0xff111111, 0, 20.0f), SkPoint{ 0.0f, 0.0f });
    }

    SkRect const b = mShapedText.bounds;
    float const w = static_cast<float>(scaffold->bounds.getWidth());
    float const h = static_cast<float>(scaffold->bounds.getHeight());
    // Subtracting fLeft cancels the shaped text's own offset: with w 200 and bounds from 2 to 82,
    // x is 100 - 2 - 40 = 58 and the text covers 60 to 140.
    float x = w / 2.0f - b.fLeft - (b.fRight - b.fLeft) / 2.0f;
    if (mShapedText.style.justification == 0)
        x = -b.fLeft;
    else if (mShapedText.style.justification == 2)
        x = w - b.fRight;
    float const y = h / 2.0f - b.fTop - (b.fBottom - b.fTop) / 2.0f - 2.0f;

    SkPaint underline;
    underline.setAntiAlias(true);
    underline.setStyle(SkPaint::kStroke_Style);
    underline.setStrokeWidth(2.0f);
    underline.setColor(0x55ffffff);
    canvas->drawLine(b.fLeft + x, b.fBottom + y + 3.0f, b.fRight + x, b.fBottom + y + 3.0f, underline);

    mShapedText.draw(canvas, SkPoint{ x, y }, SkRect::MakeEmpty());
}

WMKClickableLink::WMKClickableLink()
    : mPainterOwner(std::make_shared<Painter>(scaffold.get())), mPainter(mPainterOwner.get())
{
    setPainter(mPainterOwner);
}

WMKClickableLink::~WMKClickableLink() = default;

void WMKClickableLink::setLink(std::string const& text, std::string const& url)
{
    mUrl = juce::URL(juce::String::fromUTF8(url.c_str()));
    mPainter->mText.store(std::make_shared<std::string>(text));
    // Raised after the text is stored; the other way round, a paint could use up the flag while
    // still loading the old text.
    mPainter->mTextChanged.store(true);
    scaffold->dirty.store(true);
}

void WMKClickableLink::mouseMove(juce::MouseEvent const&)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void WMKClickableLink::mouseDown(juce::MouseEvent const&)
{
    auto const address = mUrl.toString(true);
    if (address.isNotEmpty())
        juce::openAddressInBrowser(address.toStdString());
}

} // namespace juce
