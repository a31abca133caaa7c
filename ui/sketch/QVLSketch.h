#pragma once

/**
    Base of the visual panel's elements (render thread).

    An element is reset when the processor is reset, so that meters and
    histories start from nothing again.
*/
class QVLSketch
{
public:
    virtual ~QVLSketch() = default;

    /** Forgets everything the element accumulated (meter history, peak holds). */
    virtual void reset() {}
};
