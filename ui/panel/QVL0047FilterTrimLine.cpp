#include "ui/panel/QVL0047FilterTrimLine.h"

QVL0047FilterTrimLine::QVL0047FilterTrimLine(int elementId, unsigned int section)
    : QVLSketch(elementId)
    , mTrimParameter(section == 0 ? 31 : 41)
{
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawTrimLine(canvas); });
}

QVL0047FilterTrimLine::~QVL0047FilterTrimLine() = default;

void QVL0047FilterTrimLine::setRange(float x)
{
    mRange = x;
}

void QVL0047FilterTrimLine::setValue(float dB)
{
    mValue = dB;
}

void QVL0047FilterTrimLine::drawTrimLine(SkCanvas*)
{
}
