#include "bench/PlainLoops.h"

namespace plainloops
{
namespace avx2fma
{
#include "bench/PlainLoopBodies.inc"
} // namespace avx2fma

Loops const& withAvx2FmaFlags()
{
    return avx2fma::table();
}
} // namespace plainloops
