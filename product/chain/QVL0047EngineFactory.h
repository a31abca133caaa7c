#pragma once

#include "engine/host/QVLPublicDSP.h"

/**
    The engine factory the DSP host takes (called on the thread that builds
    engines): it builds the product DSP for a host configuration and an
    oversampling factor.
*/
QVLPublicDSP::EngineFactory qvl0047EngineFactory();
