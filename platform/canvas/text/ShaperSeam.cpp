/*
 * Keeps one process-wide switch in a relaxed atomic, so a thread may set it while another reads
 * it.
 */
#include "platform/canvas/text/ShaperSeam.h"

#include <atomic>

namespace canvastext
{

namespace
{
std::atomic<FailingIterator> failing{ FailingIterator::none };
}

void setFailingIterator(FailingIterator which)
{
    failing.store(which, std::memory_order_relaxed);
}

FailingIterator failingIterator()
{
    return failing.load(std::memory_order_relaxed);
}

} // namespace canvastext
