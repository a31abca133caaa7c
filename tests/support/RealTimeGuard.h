#pragma once

#include <string>

/**
    Watches what threads marked as audio threads do that a real-time thread
    must not: allocate or free, lock or wait on a lock, or make a system call
    that may block (test support; linked into a test executable by the
    varn_test_realtime_guard library).

    The library defines the C library's allocation, locking and blocking
    functions and every form of operator new and delete in the executable and
    exports them, so they take the place of the system's for the executable
    and for every shared object it loads, a plug-in opened with dlopen
    included. On an unmarked thread each forwards at once; on a marked thread
    it records the event with a backtrace (a fixed store, no allocation) and
    then forwards. A report, made off the audio thread, names each event's
    function, how often it happened and where (symbolised frames).

        RealTimeGuard::clear();
        {
            RealTimeGuard::AudioThread marked;  // on the audio thread
            plugin.processBlock(buffer, midi);
        }
        EXPECT_EQ(RealTimeGuard::events(), 0) << RealTimeGuard::report();

    Not seen: system calls made without the C library's wrappers (inline
    assembly, the vDSO's clock reads, which do not block), what the C library
    does inside itself without going through its exported symbols (its own
    internal locks, the futex waits inside sem_wait), and the fortified
    __read_chk-style entry points, which a build without _FORTIFY_SOURCE does
    not call.

    Under AddressSanitizer or ThreadSanitizer, which replace the same
    functions, the library defines none of them and isActive() is false:
    tests skip.
*/
namespace RealTimeGuard
{
enum class Kind
{
    allocation,
    deallocation,
    lock,
    blockingCall
};

/** Marks the calling thread as an audio thread while alive (nests). */
class AudioThread
{
public:
    AudioThread() noexcept;
    ~AudioThread();
    AudioThread(AudioThread const&) = delete;
    AudioThread& operator=(AudioThread const&) = delete;
};

/** False where the guard steps aside (sanitizer builds): nothing is recorded. */
bool isActive() noexcept;

/**
    From now on counts only what the loaded module whose path contains
    moduleName does on marked threads: an event counts when, of its frames in
    that module or in the executable, the innermost lies in that module
    (frames in the system's libraries, such as the C library's, are passed
    over). What the executable's own code does, a test host's, no longer
    counts, even where the module called it. False when no loaded module
    matches. Call while no marked thread runs.
*/
bool attributeTo(std::string const& moduleName);
/** Counts every event on marked threads again (the default). */
void attributeToEverything() noexcept;

/** Forgets every event so far; call while no marked thread runs. */
void clear() noexcept;

/** Events recorded on marked threads since the last clear, all kinds or one. */
long events() noexcept;
long events(Kind kind) noexcept;

/**
    What marked threads did since the last clear, grouped by function and
    place, each with its count and symbolised frames; "none" when nothing
    happened. Call off the marked threads, once they are quiet.
*/
std::string report();
} // namespace RealTimeGuard
