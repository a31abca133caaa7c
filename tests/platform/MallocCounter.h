#pragma once

// The platform test executable replaces the C allocator's entry points with
// counting wrappers, so that code reached through other libraries (FFTW)
// shows any allocation too. Sanitizer builds keep their own allocator and
// count nothing.

namespace malloctest
{

/** False in sanitizer builds, where the count stays 0. */
bool counting();

/** Allocations through malloc, calloc, realloc and the aligned forms so far. */
long allocations();

} // namespace malloctest
