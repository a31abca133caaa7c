#pragma once

#include "ui/sketch/QVLSketch.h"

#include <cstdint>

/**
    The trim level of a filter section on its response display: a thin elbow
    line from the trim slider's knob, a short way left, up or down to the trim
    level on the display's decibel scale, then across the whole display.

    Drawn only while the trim is not 0 dB or the trim control is highlighted,
    so an untouched section shows no line. It is not a metering layer: the
    line stays while metering is off.
*/
class QVL0047FilterTrimLine : public QVLSketch
{
public:
    /** Section 0 shows the filter's trim (parameter 31), any other the emphasis trim (41). */
    QVL0047FilterTrimLine(int elementId, unsigned int section);
    ~QVL0047FilterTrimLine() override;

    /** The display's half-span in dB: -x at the bottom edge, +x at the top. */
    void setRange(float x);
    /** The trim in dB. */
    void setValue(float dB);

    void drawTrimLine(SkCanvas* canvas);

    /** Parameter index of the trim shown. */
    std::int32_t mTrimParameter = 31;
    float mRange = 1.0f;
    float mValue = 0.0f;
};
