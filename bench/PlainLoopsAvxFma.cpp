#include "bench/PlainLoops.h"

namespace plainloops
{
namespace avxfma
{
#include "bench/PlainLoopBodies.inc"
} // namespace avxfma

Loops const& withAvxFmaFlags()
{
    return avxfma::table();
}
} // namespace plainloops
