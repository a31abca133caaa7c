/*
 * Draws one preset of the list as a row of wrapped text and passes its mouse events on, tagged
 * with the preset's uuid. The list calls layoutForWidth, which shapes name and note into a
 * paragraph, hands that to the painter and returns the row's height. Selection and default changes
 * arrive as controller signals, whose slots store the new index in the painter's atomics. The
 * painter compares both indexes with its own entry index to decide on the highlight and the
 * default mark, so the slots need not know which row is affected.
 */
#include "ui/presets/WMKPresetElement.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "ui/presets/WMKPresetColours.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"

namespace juce
{

namespace WMKPresetElementDetail
{

constexpr std::int32_t kTextColourId = 0x3000005;
constexpr std::int32_t kCurrentRowColourId = 0x3000007;
/** The default scroll bar's width, which the text leaves free at the right. */
constexpr int kScrollBarWidth = 8;
constexpr int kTextInset = 28;
constexpr float kTextTop = 1.25f;
constexpr int kBarWidth = 4;
/** The current row's bar: the highlight's red, green and blue at 5/6, opaque. */
constexpr double kBarShade = 0.8333333;

std::int64_t currentIndexOf(WMKPresetController const& controller)
{
    // The optional index is flattened into one signed number, because the painter holds it in a
    // single atomic; kNoEntry stands for no current preset.
    auto const current = controller.getCurrentPreset();
    return current.isValid() ? static_cast<std::int64_t>(current.get()) : WMKPresetElement::kNoEntry;
}

} // namespace WMKPresetElementDetail

WMKPresetElement::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner, std::uint32_t entryIndex)
    : PainterBase(0, owner),
      mEntryIndex(entryIndex)
{
}

WMKPresetElement::Painter::~Painter() = default;

void WMKPresetElement::Painter::paint(SkCanvas* canvas)
{
    auto const w = static_cast<float>(scaffold->bounds.getWidth());
    auto const h = static_cast<float>(scaffold->bounds.getHeight());
    // Widened to the signed 64-bit type of currentIndexOf, so that comparing with kNoEntry
    // involves no signed to unsigned conversion.
    auto const entry = static_cast<std::int64_t>(mEntryIndex);

    // Relaxed order is enough: the index stands alone and no other data is published through it.
    if (mCurrentIndex.load(std::memory_order_relaxed) == entry)
    {
        std::uint32_t const highlight = scaffold->findColour(WMKPresetElementDetail::kCurrentRowColourId);
        SkPaint fill;
        fill.setAntiAlias(false);
        fill.setColor(highlight);
        canvas->drawRect(SkRect::MakeXYWH(0.0f, 0.0f, w, h), fill);
        // Drawn after the highlight so that it covers the row's leftmost 4 pixels. The alpha is
        // forced to full because shaded keeps the highlight's own.
        fill.setColor(0xff000000u | WMKPresetColours::shaded(highlight, WMKPresetElementDetail::kBarShade, false));
        canvas->drawRect(SkRect::MakeXYWH(0.0f, 0.0f, static_cast<float>(WMKPresetElementDetail::kBarWidth), h), fill);
    }
    if (mFavouriteIndex.load(std::memory_order_relaxed) == entry)
        juce::WMKLookAndFeel::drawTextLine(canvas, "\uE907",
                                           scaffold->findColour(WMKPresetElementDetail::kTextColourId),
                                           SkRect::MakeXYWH(4.0f, 0.0f, 28.0f, 20.0f), 18.0f);

    // Loaded once into a local: layoutForWidth may swap in a new paragraph while this one is being
    // painted, and the shared pointer keeps the old one alive until paint returns.
    auto const paragraph = mParagraph.load();
    if (paragraph != nullptr && paragraph->mLaidOut && paragraph->mParagraph != nullptr)
        paragraph->mParagraph->paint(canvas, static_cast<float>(WMKPresetElementDetail::kTextInset),
                                     WMKPresetElementDetail::kTextTop);
}

std::vector<WMKPresetElement::TextPiece> WMKPresetElement::textPieces(juce::String const& name,
                                                                      juce::String const& note, std::uint32_t colour)
{
    auto const style = [](int fontId, std::uint32_t c, int justification) {
        return juce::WMKTextStyle(fontId, c, justification, 0xff111111, 0, 14.0f);
    };
    std::vector<TextPiece> pieces;
    pieces.push_back({ name.toStdString(), style(0, colour, 0) });
    if (note.isNotEmpty())
    {
        // An en dash between two thin spaces, at a quarter of full alpha, with the note after it
        // at about half. Both replace the theme colour's alpha instead of scaling it. Without a
        // note the dash is left out too.
        pieces.push_back({ "\u2009\u2013\u2009", style(1, WMKPresetColours::withAlpha(colour, 0x40), 1) });
        pieces.push_back({ note.toStdString(), style(1, WMKPresetColours::withAlpha(colour, 0x80), 0) });
    }
    return pieces;
}

WMKPresetElement::WMKPresetElement(std::shared_ptr<WMKPresetController> const& controller,
                                   WMKPresetController::Preset const& entry, std::uint32_t entryIndex)
    : mPresetController(controller),
      mName(entry.name),
      mNote(entry.note),
      mUuid(entry.uuid),
      mEntryIndex(entryIndex),
      mPainter(std::make_shared<Painter>(scaffold.get(), entryIndex))
{
    setPainter(mPainter);
    setWantsKeyboardFocus(true);
    // The signals report only later changes, so the constructor also stores both indexes itself;
    // otherwise a freshly built list would show no highlight or default mark until the next
    // change.
    mPresetController->presetIndexChanged.connect(this, &WMKPresetElement::onPresetSelected);
    mPresetController->defaultPresetChanged.connect(this, &WMKPresetElement::onFavouriteChanged);
    mPainter->mFavouriteIndex.store(mPresetController->getFavouritePreset(), std::memory_order_relaxed);
    // A load can end with no preset current (the one it would re-select may lie
    // outside every section); such a list marks no row until a selection.
    mPainter->mCurrentIndex.store(WMKPresetElementDetail::currentIndexOf(*mPresetController),
                                  std::memory_order_relaxed);
}

WMKPresetElement::~WMKPresetElement() = default;

void WMKPresetElement::mouseDown(juce::MouseEvent const& e)
{
    mMouseSignal.emit(mUuid.toStdString(), e, false);
}

void WMKPresetElement::mouseDrag(juce::MouseEvent const& e)
{
    // Sent with released false, just like a press, so the receiver has to tell a drag from a press
    // by the event itself.
    mMouseSignal.emit(mUuid.toStdString(), e, false);
}

void WMKPresetElement::mouseUp(juce::MouseEvent const& e)
{
    mMouseSignal.emit(mUuid.toStdString(), e, true);
}

bool WMKPresetElement::keyPressed(juce::KeyPress const&)
{
    // The row takes keyboard focus, so it must decline keys for the list's arrow navigation to
    // receive them.
    return false;
}

void WMKPresetElement::resized()
{
    // The size that layoutForWidth itself gives keeps the layout; any other
    // size makes the next layoutForWidth shape the text again.
    if (getWidth() != mLayoutWidth || getHeight() != mTextHeight + 3)
    {
        // Zero is the mark for no valid layout: it differs from any real width, so the test in
        // layoutForWidth fails to match and the text is shaped again.
        mLayoutWidth = 0;
        mTextHeight = 0;
    }
}

int WMKPresetElement::layoutForWidth(int width)
{
    // Shaping is skipped while the width stays the same, so the list can call this on each
    // selection or toggle at little cost.
    if (width != mLayoutWidth)
    {
        auto paragraph = std::make_shared<juce::WMKParagraph>();
        paragraph->reset(false);
        for (auto const& piece : textPieces(mName, mNote, scaffold->findColour(WMKPresetElementDetail::kTextColourId)))
            paragraph->addText(piece.text, piece.style);
        // At a width of 300 the text gets 300 - 8 - 28 = 264 pixels before it wraps.
        paragraph->layout(
            static_cast<float>(width - WMKPresetElementDetail::kScrollBarWidth - WMKPresetElementDetail::kTextInset));
        // The height is truncated to whole pixels: a paragraph 17.6 high counts as 17 and gives a
        // row of 20.
        mTextHeight = paragraph->mParagraph != nullptr ? static_cast<int>(paragraph->mParagraph->getHeight()) : 0;
        mLayoutWidth = width;
        mPainter->mParagraph.store(std::move(paragraph));
        scaffold->dirty.store(true);
    }
    int const height = mTextHeight + 3;
    // mLayoutWidth and mTextHeight must be set before this call, since setSize can run resized,
    // which drops the layout when the new size does not match them.
    setSize(width, height);
    return height;
}

void WMKPresetElement::onPresetSelected(unsigned index)
{
    // Only the index is stored here; the repaint is requested by the list, whose slot on the same
    // signal marks the whole tree dirty.
    mPainter->mCurrentIndex.store(index, std::memory_order_relaxed);
}

void WMKPresetElement::onFavouriteChanged()
{
    // The signal carries no index, so the current one is read back from the controller.
    mPainter->mFavouriteIndex.store(mPresetController->getFavouritePreset(), std::memory_order_relaxed);
}

} // namespace juce
