/*
 * Returns a captureless lambda, so each call makes an independent engine held by shared pointer.
 */
#include "product/chain/QVL0047EngineFactory.h"

#include "product/chain/QVL0047DSP.h"

QVLPublicDSP::EngineFactory qvl0047EngineFactory()
{
    return [](QVLAbstractDSP::HostConfig const& config, uint32_t factor) -> std::shared_ptr<QVLAbstractDSP> {
        return std::make_shared<QVL0047DSP>(config, factor);
    };
}
