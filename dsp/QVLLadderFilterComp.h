#pragma once

// Work in progress: replaced by the compensation stage once the composite
// biquad filter it builds on is in the tree.

#include "QVLLadderFilterBase.h"

/** Compensation stage of the ladder filter (audio thread). */
class QVLLadderFilterBase::FilterComp : public QVLAudioBaseM
{
public:
    FilterComp(QVLAudioConfigM config, bool highpass_, double) : QVLAudioBaseM(config), highpass(highpass_) {}
    void design(unsigned int, double, double, double) noexcept {}
    void process(QVLAudioBuffer<double>&, unsigned int) noexcept {}
    bool highpass;
};
