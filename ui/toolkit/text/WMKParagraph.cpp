/*
 * Builds styled paragraphs with the text layout library and paints them placed in a rectangle. A
 * paragraph goes through reset, addText, layout and draw in that order: the builder collects runs,
 * layout turns them into a paragraph, and two flags tell whether there is text and whether it was
 * laid out since the last change. The list splits incoming text wherever the justification
 * changes, because alignment applies to a paragraph as a whole.
 */
#include "ui/toolkit/text/WMKParagraph.h"

#include "dsp/core/QVLChecked.h"

namespace juce
{

namespace
{

/** The ids registered in the collection, in order; 10 and 12 are left to the system's fonts. */
constexpr int kRegisteredIds[] = { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11 };

skia::textlayout::TextAlign alignOf(int justification)
{
    switch (justification)
    {
        case 1: return skia::textlayout::TextAlign::kCenter;
        case 2: return skia::textlayout::TextAlign::kRight;
        default: return skia::textlayout::TextAlign::kLeft;
    }
}

} // namespace

sk_sp<skia::textlayout::FontCollection> WMKParagraph::sharedFontCollection()
{
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait and then share the result.
    static sk_sp<skia::textlayout::FontCollection> const collection = [] {
        auto provider = sk_make_sp<skia::textlayout::TypefaceFontProvider>();
        for (int id : kRegisteredIds)
            provider->registerTypeface(typefaceForFontId(id), fontAliasForId(id));
        auto made = sk_make_sp<skia::textlayout::FontCollection>();
        made->setAssetFontManager(std::move(provider));
        made->setDefaultFontManager(SkFontMgr::RefDefault());
        return made;
    }();
    return collection;
}

void WMKParagraph::reset(bool ellipsis)
{
    mLaidOut = false;
    mJustification = 1;
    mEmpty = true;
    skia::textlayout::ParagraphStyle style;
    if (ellipsis)
        style.setEllipsis(SkString("\xe2\x80\xa6"));
    mBuilder = skia::textlayout::ParagraphBuilder::make(style, sharedFontCollection());
    mParagraph.reset();
}

void WMKParagraph::addText(std::string const& text, WMKTextStyle style)
{
    if (mBuilder == nullptr)
        return;
    skia::textlayout::TextStyle textStyle;
    textStyle.setFontFamilies({ fontAliasForId(style.fontId) });
    textStyle.setFontSize(style.size);
    textStyle.setColor(style.colour);
    textStyle.addFontFeature(SkString("tnum"), 1);
    // The last run decides the alignment of the whole paragraph: a run of justification 0 followed
    // by one of 2 is laid out right-aligned.
    mJustification = style.justification;
    mBuilder->pushStyle(textStyle);
    mBuilder->addText(text.c_str());
    mBuilder->pop();
    mLaidOut = false;
    mEmpty = false;
}

void WMKParagraph::layout(float width)
{
    if (mEmpty || (mLaidOut && width == mLayoutWidth))
        return;
    mLayoutWidth = width;
    mLaidOut = true;
    mParagraph = mBuilder->Build();
    mParagraph->updateTextAlign(alignOf(mJustification));
    mParagraph->layout(width);
}

void WMKParagraph::draw(SkCanvas* canvas, int horizontalPlacement, int verticalPlacement, SkRect area) const
{
    if (mParagraph == nullptr || mEmpty)
        return;
    // The width stays unset when text was added after the last layout, so get throws instead of
    // placing the text by a stale width.
    QVLChecked<float> laidOutWidth;
    if (mLaidOut)
        laidOutWidth = mLayoutWidth;
    float const width = laidOutWidth.get();
    float const height = mParagraph->getHeight();

    float x = area.fLeft + (area.width() - width) * 0.5f;
    if (horizontalPlacement == 0)
        x = area.fLeft;
    else if (horizontalPlacement == 2)
        x = area.fRight - width;
    // An area 100 high with a paragraph 40 high starts the text 30 below the area's top.
    float y = area.fTop + (area.height() - height) * 0.5f;
    if (verticalPlacement == 0)
        y = area.fTop;
    else if (verticalPlacement == 2)
        y = area.fBottom - height;
    mParagraph->paint(canvas, x + mDrawOffset.fX, y + mDrawOffset.fY);
}

void WMKParagraphList::addText(juce::String const& text, WMKTextStyle& style)
{
    if (!justification.has_value() || *justification != style.justification)
    {
        if (paragraphs.empty() || !paragraphs.back().mEmpty)
        {
            paragraphs.emplace_back();
            paragraphs.back().reset(false);
        }
    }
    // The recorded justification is left alone here, so an empty last paragraph is filled by the
    // next text whatever justification that has.
    if (text.isEmpty())
        return;
    style.colour = colour;
    paragraphs.back().addText(text.toStdString(), style);
    justification = style.justification;
}

} // namespace juce
