#pragma once

#include "engine/host/QVLPublicDSP.h"

/** The engine factory the plug-in gives its DSP host: it builds the product DSP (thread that prepares). */
QVLPublicDSP::EngineFactory productEngineFactory();
