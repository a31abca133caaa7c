#include "ui/panel/QVL0047VariableFontSketch.h"

QVL0047VariableFontSketch::QVL0047VariableFontSketch(int elementId)
    : QVLSketch(elementId)
{
    mDrawOrder = 10;
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawTitle(canvas); });
}

QVL0047VariableFontSketch::~QVL0047VariableFontSketch() = default;

void QVL0047VariableFontSketch::update(float, float, float, float, float, float, float, float)
{
}

bool QVL0047VariableFontSketch::hitTest(juce::Point<float>)
{
    return false;
}

QVL0047VariableFontSketch::ParsedPath QVL0047VariableFontSketch::parsePath(std::string const&)
{
    return {};
}

std::string QVL0047VariableFontSketch::interpolatePaths(GlyphSet&, float)
{
    return {};
}

std::string const& QVL0047VariableFontSketch::writePath(ParsedPath& path)
{
    return path.text;
}

void QVL0047VariableFontSketch::drawTitle(SkCanvas*)
{
}
