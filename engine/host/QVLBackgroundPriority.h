#pragma once

/**
    The scheduling of the threads that work for the audio thread in the
    background: the FIR design thread and the DSP host's engine builder
    (each calls this once, on itself, before its first job).

    A background thread must never keep an audio thread from its deadline,
    also when both share one core and the host's audio thread is not
    real-time (SCHED_OTHER at nice 0, as without privileges). SCHED_IDLE
    gives that: the kernel runs such a thread only when nothing else wants
    the core and takes the core back the moment another thread wakes.
    Unprivileged threads may always move themselves there. Where it is
    refused (a sandbox that filters the call), the thread falls back to the
    lowest nice value, which still loses every contest to a nice-0 thread
    but by weight, not outright.

    Neither level can be undone without privileges: a thread lowered here
    stays low for its life. Whoever waits for such a thread must block
    (sleep, wait on a condition or a futex), never spin, so that the core
    it leaves is the one the background thread gets.
*/
namespace QVLBackgroundPriority
{

/** Where the calling thread ended up. */
enum class Level
{
    /** SCHED_IDLE. */
    idle,
    /** SCHED_IDLE was refused: SCHED_OTHER at nice 19. */
    lowestNice,
    /** Both were refused: the thread runs as before. */
    unchanged,
};

/** Lowers the calling thread (and only it) below every audio thread. Allocates, locks and throws nothing. */
Level lowerCallingThread() noexcept;

} // namespace QVLBackgroundPriority
