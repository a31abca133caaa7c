#include "bench/PlainLoops.h"

namespace plainloops
{
namespace avx512f
{
#include "bench/PlainLoopBodies.inc"
} // namespace avx512f

Loops const& withAvx512fFlags()
{
    return avx512f::table();
}
} // namespace plainloops
