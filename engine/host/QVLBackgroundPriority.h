#pragma once

/**
    The scheduling of the threads that work for the audio thread in the
    background: the FIR design thread and the DSP host's engine builder
    (each calls this once, on itself, before its first job).

    A background thread must not keep an audio thread from its deadline, also
    when both share one core and the host's audio thread is not real-time
    (SCHED_OTHER at nice 0, as without privileges). The lowest nice value
    gives that by weight: 15 against a nice-0 thread's 1024, and below any
    real-time audio thread outright. Any thread may raise its own nice value.

    SCHED_IDLE would go further, but a host that bounces offline with every
    core busy would then leave the design thread almost no time: an offline
    block waits for its design only so long, and would render with a late
    kernel. At nice 19 the bounce is slower there but renders the same.

    The level cannot be undone without privileges: a thread lowered here
    stays low for its life. Whoever waits for such a thread must block
    (sleep, wait on a condition or a futex), never spin, so that the core
    it leaves is the one the background thread gets.
*/
namespace QVLBackgroundPriority
{

/** The nice value of a lowered thread. */
inline constexpr int kLowestNice = 19;

/** Where the calling thread ended up. */
enum class Level
{
    /** SCHED_OTHER at nice 19. */
    lowestNice,
    /** Refused (a sandbox that filters the call): the thread runs as before. */
    unchanged,
};

/** Lowers the calling thread (and only it) below every audio thread. Allocates, locks and throws nothing. */
Level lowerCallingThread() noexcept;

} // namespace QVLBackgroundPriority
