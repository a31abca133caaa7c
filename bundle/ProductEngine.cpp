/*
 * Passes the product chain's engine factory on, adding nothing itself.
 */
#include "bundle/ProductEngine.h"

#include "product/chain/QVL0047EngineFactory.h"

QVLPublicDSP::EngineFactory productEngineFactory()
{
    return qvl0047EngineFactory();
}
