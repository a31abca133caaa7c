/*
 * Supplies the engine factory that the plug-in entry hands its processor.
 */
#include "ProductEngine.h"

#include "QVL0047EngineFactory.h"

QVLPublicDSP::EngineFactory productEngineFactory()
{
    return qvl0047EngineFactory();
}
