#pragma once

#include "vector/QVLArray.h"

#include <memory>

/**
    The Kaiser window of kaiserWindow(out, n, half, beta) as a read-only
    table shared by every user in the process (any preparing thread; read
    from any thread). Made once per (n, half, beta) on first request,
    immutable afterwards, released with its last user. Throws std::bad_alloc.
*/
std::shared_ptr<QVLArray<double> const> sharedKaiserWindow(unsigned int n, bool half, double beta);
