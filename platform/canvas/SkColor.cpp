#include "platform/canvas/SkColor.h"

SkPMColor SkPreMultiplyColor(SkColor c)
{
    const U8CPU a = SkColorGetA(c);
    // (v * a + 127) / 255 rounds v * a / 255 to the nearest level.
    const auto scale = [a](U8CPU v) { return (v * a + 127) / 255; };
    return SkColorSetARGB(a, scale(SkColorGetR(c)), scale(SkColorGetG(c)), scale(SkColorGetB(c)));
}
