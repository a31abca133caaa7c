#include "ui/toolkit/resources/WMDrawingData.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkDashPathEffect.h"
#include "platform/canvas/SkDiscretePathEffect.h"
#include "platform/canvas/SkGradientShader.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/text/DrawnText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{

namespace
{

using Json = nlohmann::json;

// ---- Reading values: each gives nothing when the JSON has another shape ------

/** A finite number, in single precision. */
std::optional<float> floatOf(Json const& value)
{
    if (!value.is_number())
        return std::nullopt;
    auto const number = static_cast<float>(value.get<double>());
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

/** A number truncated toward zero and held within the range of int32. */
std::optional<std::int32_t> truncatedInt32Of(Json const& value)
{
    if (!value.is_number())
        return std::nullopt;
    auto const number = std::trunc(value.get<double>());
    if (!(number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

/** An ARGB colour: a number from 0 to 0xFFFFFFFF, a fraction truncated toward zero. */
std::optional<std::uint32_t> colourOf(Json const& value)
{
    if (value.is_number_unsigned())
    {
        auto const number = value.get<std::uint64_t>();
        return number <= 0xFFFFFFFFu ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(number)) : std::nullopt;
    }
    if (!value.is_number())
        return std::nullopt;
    auto const number = std::trunc(value.get<double>());
    if (!(number >= 0.0 && number <= 4294967295.0))
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

/** The first `count` entries of an array, all numbers; nothing when there are fewer or one is not a number. */
template <std::size_t count>
std::optional<std::array<float, count>> leadingFloatsOf(Json const& value)
{
    if (!value.is_array() || value.size() < count)
        return std::nullopt;
    std::array<float, count> numbers{};
    for (std::size_t i = 0; i < count; ++i)
    {
        auto const number = floatOf(value[i]);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

/** A member of an object, or null when the object lacks it (or is no object). */
Json const& memberOf(Json const& object, const char* name)
{
    static Json const absent;
    if (!object.is_object())
        return absent;
    auto const found = object.find(name);
    return found == object.end() ? absent : *found;
}

/** 0 at an opacity of 0 or less, 255 at 1 or more, else opacity x 255 in single precision rounded half to even. */
std::uint32_t alphaOfOpacity(float opacity)
{
    if (opacity <= 0.0f)
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(std::nearbyint(opacity * 255.0f));
}

// ---- Style members --------------------------------------------------------------

void readFill(Json const& fill, WMDrawingData::Item& item)
{
    if (!fill.is_array() || fill.size() < 2 || !fill[0].is_string())
        return;
    auto const& kind = fill[0].get_ref<std::string const&>();
    if (kind == "f")
    {
        if (auto const colour = colourOf(fill[1]))
            item.fillColour = *colour;
    }
    else if (kind == "g")
    {
        auto const& stops = fill[1];
        if (!stops.is_array() || stops.size() < 2)
            return;
        SkPoint points[2];
        SkColor colours[2];
        for (std::size_t i = 0; i < 2; ++i)
        {
            auto const& stop = stops[i];
            if (!stop.is_array() || stop.size() < 2)
                return;
            auto const colour = colourOf(stop[0]);
            auto const point = leadingFloatsOf<2>(stop[1]);
            if (!colour || !point)
                return;
            colours[i] = *colour;
            points[i] = {(*point)[0], (*point)[1]};
        }
        item.shader = SkGradientShader::MakeLinear(points, colours, nullptr, 2, SkTileMode::kClamp, 0, nullptr);
    }
}

void readStroke(Json const& stroke, WMDrawingData::Item& item)
{
    if (!stroke.is_array() || stroke.size() < 2)
        return;
    auto const colour = colourOf(stroke[0]);
    auto const width = floatOf(stroke[1]);
    if (colour && width)
        item.stroke = WMDrawingData::Item::Stroke{*colour, *width};
}

void readDash(Json const& dash, WMDrawingData::Item& item)
{
    if (!dash.is_array() || dash.size() < 2 || !dash[0].is_array())
        return;
    auto const phase = floatOf(dash[1]);
    if (!phase)
        return;
    std::vector<SkScalar> intervals;
    intervals.reserve(dash[0].size());
    for (auto const& interval : dash[0])
    {
        auto const length = floatOf(interval);
        if (!length)
            return;
        intervals.push_back(*length);
    }
    // Null for intervals that cannot dash: then there is no effect.
    item.pathEffect = SkDashPathEffect::Make(intervals.data(), static_cast<int>(intervals.size()), *phase);
}

void readShadow(Json const& shadow, WMDrawingData::Item& item)
{
    if (!shadow.is_array() || shadow.size() < 4 || !shadow[2].is_array() || shadow[2].size() < 4)
        return;
    auto const radius = truncatedInt32Of(shadow[0]);
    auto const opacity = floatOf(shadow[1]);
    auto const colour = colourOf(shadow[3]);
    std::array<std::int32_t, 4> clip{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        auto const value = truncatedInt32Of(shadow[2][i]);
        if (!value)
            return;
        clip[i] = *value;
    }
    if (!radius || !opacity || !colour)
        return;
    item.shadow = WMDrawingData::Item::Shadow{(*colour & 0x00FFFFFFu) | (alphaOfOpacity(*opacity) << 24), *radius, clip};
    // A shadow item draws its shadow, not its fill.
    item.fillColour = 0;
}

void readStyle(Json const& style, WMDrawingData::Item& item)
{
    if (!style.is_object())
        return;
    readFill(memberOf(style, "fill"), item);
    readStroke(memberOf(style, "stroke"), item);
    readDash(memberOf(style, "dash"), item);
    readShadow(memberOf(style, "shadow"), item);
}

// ---- Element members -------------------------------------------------------------

/** The outline from "sk_pts" and "sk_verbs"; empty when either is missing or of the wrong shape. */
SkPath pathOf(Json const& element)
{
    auto const& points = memberOf(element, "sk_pts");
    auto const& verbs = memberOf(element, "sk_verbs");
    if (!points.is_array() || !verbs.is_array())
        return {};
    std::vector<SkPoint> xy;
    xy.reserve(points.size());
    for (auto const& point : points)
    {
        auto const coordinates = leadingFloatsOf<2>(point);
        if (!coordinates)
            return {};
        xy.push_back({(*coordinates)[0], (*coordinates)[1]});
    }
    std::vector<std::uint8_t> verbBytes;
    verbBytes.reserve(verbs.size());
    for (auto const& verb : verbs)
    {
        if (!verb.is_number_integer() || verb.get<std::int64_t>() < 0 || verb.get<std::int64_t>() > 255)
            return {};
        verbBytes.push_back(static_cast<std::uint8_t>(verb.get<std::int64_t>()));
    }
    // Verbs that are invalid or need more points than given make an empty path.
    return SkPath::Make(xy.data(), static_cast<int>(xy.size()), verbBytes.data(), static_cast<int>(verbBytes.size()),
                        nullptr, 0, SkPathFillType::kWinding, false);
}

/** Whether "hideIfParametersVisible" lets the element be drawn: every listed parameter is hidden. */
bool isShown(Json const& element, std::set<unsigned> const& hiddenParameters)
{
    auto const& listed = memberOf(element, "hideIfParametersVisible");
    if (!listed.is_array())
        return true;
    auto const isIndex = [](Json const& index) {
        return index.is_number_integer() && index.get<std::int64_t>() >= 0
               && index.get<std::int64_t>() <= std::numeric_limits<unsigned>::max();
    };
    if (!std::all_of(listed.begin(), listed.end(), isIndex))
        return true;   // not a list of indexes: ignored
    return std::all_of(listed.begin(), listed.end(), [&hiddenParameters](Json const& index) {
        return hiddenParameters.count(static_cast<unsigned>(index.get<std::int64_t>())) != 0;
    });
}

/** One element of a list as an item, or nothing when the element is not an object or is left out. */
std::optional<WMDrawingData::Item> itemOf(Json const& element, std::string const& theme,
                                          std::set<unsigned> const& hiddenParameters)
{
    if (!element.is_object() || !isShown(element, hiddenParameters))
        return std::nullopt;
    WMDrawingData::Item item;
    auto const themed = element.find(theme);
    readStyle(themed != element.end() ? *themed : memberOf(element, "default"), item);

    if (auto const shake = leadingFloatsOf<2>(memberOf(element, "shake")))
        item.pathEffect = SkDiscretePathEffect::Make((*shake)[0], (*shake)[1], 0);
    if (auto const blur = leadingFloatsOf<1>(memberOf(element, "blur")))
        item.maskFilter = SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, (*blur)[0] / 3.0f, true);
    item.path = pathOf(element);
    if (auto const bounds = leadingFloatsOf<4>(memberOf(element, "bounds")))
        item.bounds = *bounds;
    // The generator tags the outlines of set text "?".
    auto const& tag = memberOf(element, "tag");
    item.text = tag.is_string() && tag.get_ref<std::string const&>() == "?";
    return item;
}

SkPaint antiAliasedPaint(std::uint32_t colour, SkPaint::Style style)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    paint.setStyle(style);
    return paint;
}

/** Restores a canvas to a save count when it goes out of scope, also on an exception. */
class RestoreToCount
{
public:
    explicit RestoreToCount(SkCanvas* canvas) : mCanvas(canvas), mCount(canvas->getSaveCount()) {}
    ~RestoreToCount() { mCanvas->restoreToCount(mCount); }
    RestoreToCount(RestoreToCount const&) = delete;
    RestoreToCount& operator=(RestoreToCount const&) = delete;

private:
    SkCanvas* mCanvas;
    int mCount;
};

} // namespace

WMDrawingData::WMDrawingData(nlohmann::json const& list, std::string const& theme,
                             std::set<unsigned> const& hiddenParameters)
{
    if (!list.is_array() && !list.is_object())
        return;
    // Drawings are built on the render thread, where nothing may throw: an
    // element that cannot be built (memory running out) is left out.
    try
    {
        items.reserve(list.size());
    }
    catch (...)
    {
    }
    // An object's values come in key order: nlohmann's objects are sorted maps.
    for (auto const& element : list)
    {
        try
        {
            if (auto item = itemOf(element, theme, hiddenParameters))
                items.push_back(std::move(*item));
        }
        catch (...)
        {
        }
    }
}

void WMDrawingData::draw(SkCanvas* canvas) const
{
    RestoreToCount const restore(canvas);
    canvas->save();
    if (alpha != 1.0f)
    {
        auto const opacity = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
        canvas->saveLayerAlpha(nullptr, static_cast<U8CPU>(opacity * 255.0f + 0.5f));
    }
    for (auto const& item : items)
        item.draw(canvas);
}

void WMDrawingData::Item::draw(SkCanvas* canvas) const
{
    auto const drawFill = [this, canvas] {
        if (fillColour != 0)
        {
            auto paint = antiAliasedPaint(fillColour, SkPaint::kFill_Style);
            paint.setShader(shader);
            paint.setPathEffect(pathEffect);
            paint.setMaskFilter(maskFilter);
            canvas->drawPath(path, paint);
        }
        else if (shader)
        {
            // The gradient draws at its own opacity under the paint's opaque default colour.
            SkPaint paint;
            paint.setAntiAlias(true);
            paint.setShader(shader);
            canvas->drawPath(path, paint);
        }
    };

    if (shadow)
    {
        RestoreToCount const restore(canvas);
        canvas->save();
        auto const& clip = shadow->clip;
        auto const left = static_cast<float>(clip[0]);
        auto const top = static_cast<float>(clip[1]);
        canvas->clipRect(SkRect::MakeLTRB(left, top, left + static_cast<float>(clip[2]), top + static_cast<float>(clip[3])),
                         SkClipOp::kIntersect, true);
        drawFill();
        auto paint = antiAliasedPaint(shadow->colour, SkPaint::kFill_Style);
        paint.setMaskFilter(SkMaskFilter::MakeBlur(
            kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(static_cast<float>(shadow->radius) * 0.5f), true));
        canvas->drawPath(path, paint);
    }
    else
        drawFill();
    if (text && fillColour != 0)
        canvastext::reportText(*canvas, path, antiAliasedPaint(fillColour, SkPaint::kFill_Style), {});

    if (stroke)
    {
        auto paint = antiAliasedPaint(stroke->colour, SkPaint::kStroke_Style);
        paint.setStrokeWidth(stroke->width);
        paint.setPathEffect(pathEffect);
        canvas->drawPath(path, paint);
    }
}

} // namespace juce
