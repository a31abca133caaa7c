#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkPathEffect.h"
#include "platform/canvas/SkShader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace juce
{

/**
    One list of the drawing description (see WMDrawingJSON) made ready to
    draw for one theme and one set of hidden parameters: each element becomes
    an Item holding its outline as a path and its look as colours and shared
    effects, so drawing a built drawing only makes the paints.

    Reading is forgiving, because drawings are built on the render thread: an
    element that is not an object is skipped, a member of the wrong shape is
    ignored as if absent, and building never throws.

    A drawing is a value: copies share the effects (immutable) by reference.
    One thread at a time builds or draws a given drawing.
*/
class WMDrawingData
{
public:
    struct Item
    {
        struct Stroke
        {
            std::uint32_t colour = 0;
            float width = 0;
        };

        struct Shadow
        {
            /** ARGB, its alpha taken from the element's opacity. */
            std::uint32_t colour = 0;
            std::int32_t radius = 0;
            /** x, y, width, height: the shadow is drawn only inside this rectangle. */
            std::array<std::int32_t, 4> clip{};
        };

        /** x, y, width, height from "bounds": not used for drawing, read by widgets sized to a drawing. */
        std::array<float, 4> bounds{};
        /** Solid fill colour, ARGB; 0 means no solid fill. */
        std::uint32_t fillColour = 0;
        std::optional<Stroke> stroke;
        /** An item with a shadow draws the shadow, clipped, instead of its fill. */
        std::optional<Shadow> shadow;
        SkPath path;
        /** The outline is set text (reported to the canvas's drawn-text observer). */
        bool text = false;
        /** The linear gradient of a "g" fill. */
        sk_sp<SkShader> shader;
        /** Dashing or roughening of the outline, for the fill and the stroke alike. */
        sk_sp<SkPathEffect> pathEffect;
        /** The blur of the fill. */
        sk_sp<SkMaskFilter> maskFilter;

        /** Draws the shadow or the fill, then the stroke, all anti-aliased. */
        void draw(SkCanvas* canvas) const;
    };

    WMDrawingData() = default;

    /**
        Builds the items of `list` (an array, an object read in key order, or
        null for none). `theme` names the style each element is drawn with
        ("dark" or "default"; an element without that style uses "default").
        An element listing parameters under "hideIfParametersVisible" is kept
        only while every one of them is in `hiddenParameters`.
    */
    WMDrawingData(nlohmann::json const& list, std::string const& theme, std::set<unsigned> const& hiddenParameters);

    /** Draws every item in order under the group opacity; the canvas's save count is as before afterwards. */
    void draw(SkCanvas* canvas) const;

    std::vector<Item> items;
    /** Group opacity, 1 when built; a painter fading the drawing sets it. */
    float alpha = 1.0f;
};

} // namespace juce
