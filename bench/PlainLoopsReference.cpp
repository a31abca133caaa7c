/*
 * Gives the shared loop bodies their own namespace and returns its table.
 */
#include "bench/PlainLoops.h"

namespace plainloops
{
namespace reference
{
#include "bench/PlainLoopBodies.inc"
} // namespace reference

Loops const& withReferenceFlags()
{
    return reference::table();
}
} // namespace plainloops
