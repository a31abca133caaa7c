#pragma once

#include "product/tape/LevelDynamics.h"
#include "product/tape/QVL0047GainTrack.h"
#include "product/tape/QVL0056THD.h"
#include "product/tape/TapeNoise.h"
#include "product/tape/TapeWidth.h"

#include <memory>

namespace QVL0047AnalogTape
{

/**
    The blocks every tape mode function shares (audio thread): the tape owns
    them and hands this record to the mode that runs; the kernels only use
    them. gainTrack is the product DSP's record, replaced at every block.
*/
struct SharedProcessData
{
    QVL0047GainTrack* gainTrack = nullptr;
    std::unique_ptr<QVL0056DSP::THD> thd;
    std::unique_ptr<LevelDynamics> dynamics;
    std::unique_ptr<TapeNoise> noise;
    std::unique_ptr<TapeWidth> width;
};

} // namespace QVL0047AnalogTape
