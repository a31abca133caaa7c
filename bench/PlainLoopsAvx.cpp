#include "bench/PlainLoops.h"

namespace plainloops
{
namespace avx
{
#include "bench/PlainLoopBodies.inc"
} // namespace avx

Loops const& withAvxFlags()
{
    return avx::table();
}
} // namespace plainloops
