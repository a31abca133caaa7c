#pragma once

#include "platform/canvas/SkCanvas.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace juce
{

/**
    Lets code that paints through a juce::Graphics draw with the 2-D layer:
    `draw` paints onto a canvas whose (0, 0) is the top-left corner of `area`
    and whose units are `area`'s, rendered at the physical pixel density of
    `g` into a temporary image that is then drawn into `g` at `area`.

    The image is whole device pixels, rounded up, so it may reach up to one
    pixel beyond `area` on the right and at the bottom. An empty area draws
    nothing and does not call `draw`. Afterwards `g` resamples images with
    low quality (nearest pixel), which keeps the drawing sharp.
*/
void drawSkiaIntoGraphics(juce::Graphics& g, std::function<void(SkCanvas*)> const& draw, juce::Rectangle<float> area);

} // namespace juce
