// The real-time guard (RealTimeGuard.h): this library is a shared object that
// the test executable links before the C and C++ libraries, so its
// definitions come first in the process's symbol lookup and replace the
// system's for the executable and for whatever it loads later with dlopen.
// Each forwards to the next definition (the system's); on a thread marked as
// an audio thread it first records the event.

#include "tests/support/RealTimeGuard.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The branch below then supplies stubs with the same interface, so tests still link under a
// sanitizer but measure nothing.
#define VARN_REALTIME_GUARD_OFF 1
#endif

#ifdef VARN_REALTIME_GUARD_OFF

// The sanitizers replace the same functions; the guard defines none of them.
namespace RealTimeGuard
{
AudioThread::AudioThread() noexcept = default;
AudioThread::~AudioThread() = default;
// A caller has to ask this before it draws a conclusion from events(): in this branch the counts
// are zero whatever an audio thread did.
bool isActive() noexcept { return false; }
// False is also the other branch's answer when no loaded module matches, so a caller handles both
// cases alike.
bool attributeTo(std::string const&) { return false; }
void attributeToEverything() noexcept {}
void clear() noexcept {}
long events() noexcept { return 0; }
long events(Kind) noexcept { return 0; }
std::string report() { return "the guard is off in this build"; }
} // namespace RealTimeGuard

#else

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <linux/futex.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// glibc exports these without declaring them in a public header. Calling them directly needs no
// lookup, so allocation works even while dlsym is still resolving something else.
extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace
{
using RealTimeGuard::Kind;

// backtrace() fills the array from the innermost frame outwards, so a deeper stack loses its
// outermost callers. The recording's own frames take up part of this number.
constexpr int kMaxFrames = 40;
/** The recording's own frames at the top of every backtrace: note() and the replaced function. */
constexpr int kOwnFrames = 2;
// Storage is fixed because recording must not allocate. Events past this number are still counted,
// but leave no backtrace.
constexpr unsigned kCapacity = 1024;
// gCounts is indexed by the numeric value of a Kind, so adding an enumerator means raising this
// and extending kindName().
constexpr int kKinds = 4;

// One slot has one writer, the thread that drew its index in note(). Readers look at the other
// fields only after they have seen complete set.
struct Record
{
    // Set last with release order and read with acquire order, so a reader that sees true also
    // sees the fields written before it.
    std::atomic<bool> complete{false};
    Kind kind = Kind::allocation;
    // Only the pointer is stored, so it must outlive the record; the callers pass string literals.
    // report() also uses the address, not the text, to group events.
    char const* function = nullptr;
    /** The system call's number for syscall(), otherwise 0. */
    long detail = 0;
    // How many entries of frames are valid, the recording's own included.
    int depth = 0;
    void* frames[kMaxFrames] = {};
};

Record gRecords[kCapacity];

/** Executable code of one loaded module: [begin, end). */
struct Range
{
    // Both ends are absolute addresses in this process, with the load address already added, so a
    // frame can be compared without knowing its module.
    std::uintptr_t begin;
    std::uintptr_t end;
};
// Enough for a module with several executable segments. collectRanges() stops adding once the
// array is full.
constexpr int kMaxRanges = 16;
/**
    While attribution is on, an event counts only when the innermost of its
    frames that lies in the watched module or in the executable lies in the
    watched module; frames elsewhere (the system's libraries) are passed over.
    Written off the marked threads, before they run.
*/
struct Attribution
{
    bool on = false;
    Range watched[kMaxRanges] = {};
    int watchedCount = 0;
    Range host[kMaxRanges] = {};
    int hostCount = 0;
};
// A plain struct, not an atomic one: gAttributionReady publishes changes to it but does not hold
// off a thread that is already reading. That is why changes belong before the marked threads run.
Attribution gAttribution;
// False while the ranges are being rewritten. It starts true with attribution off, so without any
// call to attributeTo() every event on a marked thread counts.
std::atomic<bool> gAttributionReady{true};

bool inRanges(Range const* ranges, int count, void* frame) noexcept
{
    // A linear search over a fixed array takes no lock and no memory, which matters because this
    // runs inside the replaced allocators and locks.
    auto const a = reinterpret_cast<std::uintptr_t>(frame);
    for (int i = 0; i < count; ++i)
        if (a >= ranges[i].begin && a < ranges[i].end)
            return true;
    return false;
}

/** Whether the event whose frames these are is the watched module's doing. */
bool attributed(void* const* frames, int depth) noexcept
{
    // The acquire load pairs with the release stores in attributeTo() and attributeToEverything().
    // While the table is not ready, the event is counted rather than dropped.
    if (!gAttributionReady.load(std::memory_order_acquire) || !gAttribution.on)
        return true;
    // The walk goes from the innermost caller outwards and the first match decides. Take the
    // frames note, malloc, C++ library, watched module, executable: the library lies in neither
    // table, the watched module comes next, so the event counts. If an executable frame came
    // before the watched one, as in a callback into the test, it would not.
    for (int i = kOwnFrames; i < depth; ++i)
    {
        if (inRanges(gAttribution.watched, gAttribution.watchedCount, frames[i]))
            return true;
        if (inRanges(gAttribution.host, gAttribution.hostCount, frames[i]))
            return false;
    }
    // With no frame in either table the origin is unknown, and the event is counted so that it
    // shows up in the report.
    return true;
}
// Runs on past kCapacity without wrapping. That keeps old records from being overwritten and lets
// report() tell that some were not kept.
std::atomic<unsigned> gNextRecord{0};
std::atomic<long> gCounts[kKinds];

// Initial-exec: the library is loaded at start, so its thread-local storage is
// in every thread's static block and reading it never allocates.
__attribute__((tls_model("initial-exec"))) constinit thread_local int tMarked = 0;
// Set while this thread is inside note(). Taking a backtrace may itself allocate or lock, which
// leads back into the replaced functions; without this flag the recursion would not end and the
// guard would count its own work.
__attribute__((tls_model("initial-exec"))) constinit thread_local bool tRecording = false;

// It must keep a stack frame of its own: kOwnFrames counts it, and inlining would make attribution
// and reports skip a real caller instead.
[[gnu::noinline]] void note(Kind kind, char const* function, long detail = 0) noexcept
{
    // Threads that are not marked leave here after one thread-local read, so the rest of the
    // process pays little for the replacements.
    if (tMarked == 0 || tRecording)
        return;
    // This has to come before backtrace(), the first call below that can re-enter a replaced
    // function.
    tRecording = true;
    void* frames[kMaxFrames];
    int const depth = backtrace(frames, kMaxFrames);
    if (attributed(frames, depth))
    {
        // Counted before a slot is sought, so the totals stay complete when the records are full.
        // Relaxed order is enough because no other data is published through the count.
        gCounts[static_cast<int>(kind)].fetch_add(1, std::memory_order_relaxed);
        // The atomic increment hands each event a different index, so two audio threads do not
        // write one record. Index 1023 is the last that is stored; the event that draws 1024 is
        // only counted.
        unsigned const slot = gNextRecord.fetch_add(1, std::memory_order_relaxed);
        if (slot < kCapacity)
        {
            Record& r = gRecords[slot];
            r.kind = kind;
            r.function = function;
            r.detail = detail;
            r.depth = depth;
            std::copy_n(frames, depth, r.frames);
            // This must stay the last write to the record, or report() could read a half-filled
            // one.
            r.complete.store(true, std::memory_order_release);
        }
    }
    tRecording = false;
}

/** The next definition of name after this library's (the system's), looked up once. */
void* nextAddress(std::atomic<void*>& cache, char const* name, char const* version) noexcept
{
    // Two threads may both find null here. Both then look up the same address and store it, so the
    // slot's value does not depend on which one finishes last.
    void* f = cache.load(std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT starts the search after this library. A plain lookup would find the
        // replacement itself, and the forward would call itself for ever.
        f = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
        if (f == nullptr)
        {
            // There is no function to forward to, and the caller would otherwise jump through a
            // null pointer.
            std::abort();
        }
        cache.store(f, std::memory_order_release);
    }
    return f;
}

// The system's definition of name; VARN_NEXT_VERSION asks for one version
// where the C library keeps an older one under the same name.
#define VARN_NEXT(name) reinterpret_cast<decltype(&::name)>(nextAddress(nextOf_##name, #name, nullptr))
// The name serves three times: VARN_NEXT(read)(fd, buffer, size) takes its type from ::read,
// caches in nextOf_read and looks up "read". A function therefore needs its VARN_NEXT_SLOT line
// before it can be forwarded.
#define VARN_NEXT_VERSION(name, version) reinterpret_cast<decltype(&::name)>(nextAddress(nextOf_##name, #name, version))
// The null pointer is a constant initialiser, so the slot is ready even when a replaced function
// is called before this library's constructors run.
#define VARN_NEXT_SLOT(name) std::atomic<void*> nextOf_##name{nullptr};

// Slots of the functions forwarded through dlsym; the four basic allocators
// go to the C library's __libc_ entry points, which dlsym itself may call.
VARN_NEXT_SLOT(posix_memalign)
VARN_NEXT_SLOT(aligned_alloc)
VARN_NEXT_SLOT(memalign)
VARN_NEXT_SLOT(valloc)
VARN_NEXT_SLOT(pvalloc)
VARN_NEXT_SLOT(reallocarray)
VARN_NEXT_SLOT(pthread_mutex_lock)
VARN_NEXT_SLOT(pthread_mutex_trylock)
VARN_NEXT_SLOT(pthread_mutex_timedlock)
VARN_NEXT_SLOT(pthread_mutex_clocklock)
VARN_NEXT_SLOT(pthread_cond_wait)
VARN_NEXT_SLOT(pthread_cond_timedwait)
VARN_NEXT_SLOT(pthread_cond_clockwait)
VARN_NEXT_SLOT(pthread_rwlock_rdlock)
VARN_NEXT_SLOT(pthread_rwlock_wrlock)
VARN_NEXT_SLOT(pthread_rwlock_tryrdlock)
VARN_NEXT_SLOT(pthread_rwlock_trywrlock)
VARN_NEXT_SLOT(pthread_rwlock_timedrdlock)
VARN_NEXT_SLOT(pthread_rwlock_timedwrlock)
VARN_NEXT_SLOT(pthread_rwlock_clockrdlock)
VARN_NEXT_SLOT(pthread_rwlock_clockwrlock)
VARN_NEXT_SLOT(pthread_spin_lock)
VARN_NEXT_SLOT(pthread_barrier_wait)
VARN_NEXT_SLOT(pthread_join)
VARN_NEXT_SLOT(sem_wait)
VARN_NEXT_SLOT(sem_timedwait)
VARN_NEXT_SLOT(sem_clockwait)
VARN_NEXT_SLOT(syscall)
VARN_NEXT_SLOT(nanosleep)
VARN_NEXT_SLOT(clock_nanosleep)
VARN_NEXT_SLOT(usleep)
VARN_NEXT_SLOT(sleep)
VARN_NEXT_SLOT(sched_yield)
VARN_NEXT_SLOT(read)
VARN_NEXT_SLOT(write)
VARN_NEXT_SLOT(readv)
VARN_NEXT_SLOT(writev)
VARN_NEXT_SLOT(pread)
VARN_NEXT_SLOT(pwrite)
VARN_NEXT_SLOT(open)
VARN_NEXT_SLOT(open64)
VARN_NEXT_SLOT(openat)
VARN_NEXT_SLOT(openat64)
VARN_NEXT_SLOT(close)
VARN_NEXT_SLOT(fopen)
VARN_NEXT_SLOT(fopen64)
VARN_NEXT_SLOT(fclose)
VARN_NEXT_SLOT(fflush)
VARN_NEXT_SLOT(fread)
VARN_NEXT_SLOT(fwrite)
VARN_NEXT_SLOT(fputs)
VARN_NEXT_SLOT(puts)
VARN_NEXT_SLOT(poll)
VARN_NEXT_SLOT(ppoll)
VARN_NEXT_SLOT(select)
VARN_NEXT_SLOT(pselect)
VARN_NEXT_SLOT(epoll_wait)
VARN_NEXT_SLOT(epoll_pwait)
VARN_NEXT_SLOT(recv)
VARN_NEXT_SLOT(recvfrom)
VARN_NEXT_SLOT(recvmsg)
VARN_NEXT_SLOT(send)
VARN_NEXT_SLOT(sendto)
VARN_NEXT_SLOT(sendmsg)
VARN_NEXT_SLOT(connect)
VARN_NEXT_SLOT(accept)
VARN_NEXT_SLOT(fsync)
VARN_NEXT_SLOT(fdatasync)
VARN_NEXT_SLOT(mmap)
VARN_NEXT_SLOT(munmap)

/** glibc's backtrace loads the unwinder (and allocates) on its first call: done here, at load. */
__attribute__((constructor)) void warmUp() noexcept
{
    // The frames are thrown away; only the side effect of the first call is wanted. Otherwise the
    // first event on an audio thread would load the unwinder from inside note().
    void* frames[4];
    backtrace(frames, 4);
}

/** Futex operations that never block the caller (wake-ups and requeues). */
bool futexNeverBlocks(long op) noexcept
{
    // The mask removes the flag bits that may be combined with the command, such as the private
    // flag: 129 is FUTEX_WAKE (1) with that flag (128), and compares as 1.
    switch (op & FUTEX_CMD_MASK)
    {
    case FUTEX_WAKE:
    case FUTEX_WAKE_OP:
    case FUTEX_WAKE_BITSET:
    case FUTEX_REQUEUE:
    case FUTEX_CMP_REQUEUE:
    case FUTEX_UNLOCK_PI:
    case FUTEX_TRYLOCK_PI:
        return true;
    // Waits end up here, and so does an operation this list does not know, which is then counted
    // as possibly blocking.
    default:
        return false;
    }
}

// Gives the throwing forms of operator new their standard behaviour: try, call the new-handler,
// try again. It goes straight to the C library's allocator, so one new expression is not counted a
// second time as a malloc.
void* allocateOrThrow(std::size_t size)
{
    for (;;)
    {
        // operator new must return a non-null pointer even for zero bytes, while malloc(0) may
        // return null. Asking for one byte keeps null as the sign of failure alone.
        if (void* p = __libc_malloc(size == 0 ? 1 : size))
            return p;
        // Fetched anew on each pass, because a handler may install another one or remove itself.
        std::new_handler const handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // A handler that returns is expected to have made memory available, so the loop tries
        // again. It can also leave the loop by throwing or by ending the process.
        handler();
    }
}

// Returns null on failure; allocateAlignedOrThrow() adds the retry and the exception for the forms
// that throw.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    void* p = nullptr;
    // posix_memalign rejects alignments smaller than a pointer. With 8-byte pointers a request for
    // 4 becomes 8, which also satisfies 4, and a request for 64 stays 64.
    auto const align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    // Calls the next definition, not the replacement in this library, so the caller's own note
    // stays the only event.
    return VARN_NEXT(posix_memalign)(&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    for (;;)
    {
        // The same retry protocol as allocateOrThrow(), around the aligned allocator.
        if (void* p = allocateAligned(size, alignment))
            return p;
        std::new_handler const handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// The common end of all forms of operator delete. Plain and aligned memory can both be freed here,
// since the C library's free accepts what posix_memalign returned.
void release(void* p, char const* function) noexcept
{
    // Deleting a null pointer releases nothing, so it is no event.
    if (p == nullptr)
        return;
    note(Kind::deallocation, function);
    // Direct, because going through free() would record the same release again under a second
    // name.
    __libc_free(p);
}

// ---- Reporting, off the audio thread ----

char const* kindName(Kind kind)
{
    switch (kind)
    {
    case Kind::allocation:
        return "allocation";
    case Kind::deallocation:
        return "free";
    case Kind::lock:
        return "lock";
    case Kind::blockingCall:
        return "blocking call";
    }
    // Reached only by a value outside the enumeration; the switch has no default so that the
    // compiler can warn about a new Kind.
    return "?";
}

// Names that are not mangled C++ names, such as plain C functions, make the demangler fail and are
// returned unchanged.
std::string demangled(char const* name)
{
    int status = 0;
    char* const text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && text != nullptr ? text : name;
    // The demangler allocates its result with malloc and leaves it to the caller. On failure text
    // is null, which free accepts.
    std::free(text);
    return result;
}

/** Where one frame is: the function (and the functions inlined into it) with file and line, and the module. */
class Symboliser
{
public:
    // All the work happens in the constructor: frames are sorted by module, then each module is
    // looked up in one go, since starting a process for each frame would be slow. Afterwards
    // place() only reads the result.
    explicit Symboliser(std::vector<void*> const& frames)
    {
        std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
        for (void* frame : frames)
        {
            Dl_info info{};
            // dladdr returns 0 when no loaded module contains the address. Such a frame gets its
            // final text now and takes no part in the lookup.
            if (dladdr(frame, &info) == 0 || info.dli_fname == nullptr)
            {
                mPlaces[frame] = "?";
                continue;
            }
            // The C library names the main program by the command that started it.
            std::string module = info.dli_fname;
            // addr2line has to open the file, and the command's name need not be a path that leads
            // to it, so the executable's real path is used instead.
            if (module.empty() || module == program_invocation_name)
                module = mainProgram();
            // addr2line works with addresses inside the file, not in this process. A frame at
            // 0x7f0000001235 in a module loaded at 0x7f0000000000 has the offset 0x1235.
            auto const offset = reinterpret_cast<std::uintptr_t>(frame) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            byModule[module].emplace_back(frame, offset);
            // Kept for frames that addr2line cannot name. dladdr sees only the dynamic symbols, so
            // this can be "?" too.
            mFallback[frame] = info.dli_sname != nullptr ? demangled(info.dli_sname) : "?";
            // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the
            // whole name.
            mModule[frame] = module.substr(module.find_last_of('/') + 1);
        }
        for (auto const& [module, frames] : byModule)
            lookUp(module, frames);
    }

    // Meant for frames that were given to the constructor; another address would be inserted with
    // an empty text. The reference stays valid as long as the object lives, because map nodes do
    // not move.
    std::string const& place(void* frame) { return mPlaces[frame]; }

private:
    static std::string mainProgram()
    {
        char path[4096];
        // readlink writes no terminating null, so the string is built from the returned length. A
        // negative length means failure and falls back to the command's name.
        ssize_t const length = readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : program_invocation_name;
    }

    // One addr2line run per module: -a prints each address before its
    // lines, -i adds the functions inlined at the place, -f -C names them.
    void lookUp(std::string const& module, std::vector<std::pair<void*, std::uintptr_t>> const& frames)
    {
        std::ostringstream command;
        command << "addr2line -a -f -C -i -e '" << module << "'";
        // A return address can already belong to the next source line, or to the next function
        // when the call was the last instruction. One byte back lies inside the call: offset
        // 0x1235 is asked for as 0x1234.
        for (auto const& [frame, offset] : frames)
            command << " 0x" << std::hex << offset - 1; // the call, not the return address
        command << " 2>/dev/null";
        // Leads from an address that addr2line echoes back to the frame it was asked for. The keys
        // need the same subtraction as the command line.
        std::map<std::uintptr_t, void*> byOffset;
        for (auto const& [frame, offset] : frames)
            byOffset[offset - 1] = frame;

        // If the pipe cannot be opened, or addr2line is not installed, no lines arrive and the
        // loop at the end of this method fills in the fallback names.
        FILE* const pipe = popen(command.str().c_str(), "r");
        std::vector<std::string> lines;
        if (pipe != nullptr)
        {
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            {
                std::string line = buffer;
                if (!line.empty() && line.back() == '\n')
                    line.pop_back();
                lines.push_back(line);
            }
            pclose(pipe);
        }
        // The frame whose lines are being collected in pending; null until an address line has
        // been matched.
        void* current = nullptr;
        std::vector<std::string> pending;
        // Turns the collected lines into one text. They come in pairs, function then file and
        // line, innermost first: "inner", "/src/a.cpp:10", "outer", "/src/a.cpp:20" become "inner
        // (a.cpp:10)", then "inlined in outer (a.cpp:20)" on a line of its own, then the module in
        // brackets.
        auto const flush = [&] {
            if (current == nullptr)
                return;
            std::string text;
            // Testing i + 1 leaves out a function line whose file line did not arrive.
            for (std::size_t i = 0; i + 1 < pending.size(); i += 2)
            {
                std::string function = pending[i] == "??" ? mFallback[current] : pending[i];
                std::string file = pending[i + 1];
                if (auto const slash = file.find_last_of('/'); slash != std::string::npos)
                    file = file.substr(slash + 1);
                text += (i == 0 ? "" : "\n          inlined in ") + function + " (" + file + ")";
            }
            if (text.empty())
                text = mFallback[current];
            mPlaces[current] = text + " [" + mModule[current] + "]";
            pending.clear();
        };
        for (auto const& line : lines)
        {
            // A line that begins with 0x is the address printed by -a, and opens the next frame's
            // group.
            if (line.rfind("0x", 0) == 0)
            {
                flush();
                // Compared as a number because the echoed address may be padded with zeros:
                // 0x0000000000001234 has to match the key 0x1234.
                auto const offset = static_cast<std::uintptr_t>(std::strtoull(line.c_str(), nullptr, 16));
                auto const found = byOffset.find(offset);
                current = found != byOffset.end() ? found->second : nullptr;
            }
            else
                pending.push_back(line);
        }
        // No further address line follows the last group, so it has to be closed here.
        flush();
        // Covers frames that got no output at all. Reading mPlaces through operator[] creates the
        // missing entry as an empty string, which the test then detects.
        for (auto const& [frame, offset] : frames)
            if (mPlaces[frame].empty())
                mPlaces[frame] = mFallback[frame] + " [" + mModule[frame] + "]";
    }

    // The finished text for each frame; the two maps below are only the material it is built from.
    std::map<void*, std::string> mPlaces;
    std::map<void*, std::string> mFallback;
    std::map<void*, std::string> mModule;
};
} // namespace

namespace RealTimeGuard
{
// A counter and not a flag, so that nested objects work: the thread stays marked until the
// outermost one is gone. The counter is thread-local, so an object must be destroyed on the thread
// that created it.
AudioThread::AudioThread() noexcept { ++tMarked; }
AudioThread::~AudioThread() { --tMarked; }

bool isActive() noexcept { return true; }

namespace
{
/** Adds the executable segments of the modules that pick chooses to ranges. */
template <typename Pick>
int collectRanges(Range* ranges, Pick const& pick)
{
    // dl_iterate_phdr takes a plain function and one untyped pointer, so the output array, its
    // fill level and the predicate travel together in this struct.
    struct Search
    {
        Range* ranges;
        int count;
        Pick const* pick;
    } search{ranges, 0, &pick};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            // Returning 0 asks for the next module; another value would end the iteration. A
            // missing name is treated as an empty one.
            if (!(*s.pick)(info->dlpi_name != nullptr ? info->dlpi_name : ""))
                return 0;
            // The count runs on across modules, so several matching modules share the one array.
            for (int i = 0; i < info->dlpi_phnum && s.count < kMaxRanges; ++i)
            {
                auto const& h = info->dlpi_phdr[i];
                // Return addresses lie in code, so data segments are left out. A segment at
                // p_vaddr 0x1000 with p_memsz 0x500 gives the range from load address + 0x1000 up
                // to, not including, load address + 0x1500.
                if (h.p_type == PT_LOAD && (h.p_flags & PF_X) != 0)
                    s.ranges[s.count++] = {info->dlpi_addr + h.p_vaddr, info->dlpi_addr + h.p_vaddr + h.p_memsz};
            }
            return 0;
        },
        &search);
    return search.count;
}
} // namespace

// moduleName may be any part of the module's path. The module must be loaded already, since the
// ranges are taken now and not updated later. False means that nothing matched; attribution is
// switched on all the same.
bool attributeTo(std::string const& moduleName)
{
    gAttributionReady.store(false, std::memory_order_release);
    // Removes the ranges of an earlier call, which may belong to a module that has been unloaded
    // since.
    gAttribution = {};
    // An empty name is excluded explicitly, because searching for an empty string succeeds in
    // every path and would watch all modules.
    gAttribution.watchedCount = collectRanges(gAttribution.watched, [&](std::string const& path) {
        return !moduleName.empty() && path.find(moduleName) != std::string::npos;
    });
    // The executable is the module the C library lists without a name.
    gAttribution.hostCount = collectRanges(gAttribution.host, [](std::string const& path) { return path.empty(); });
    gAttribution.on = true;
    // The release store comes after the tables and the switch are written, so a thread that reads
    // true here sees them complete.
    gAttributionReady.store(true, std::memory_order_release);
    return gAttribution.watchedCount > 0;
}

void attributeToEverything() noexcept
{
    gAttributionReady.store(false, std::memory_order_release);
    // Only the switch changes. The old ranges stay behind unused, and attributeTo() clears them
    // before it fills in new ones.
    gAttribution.on = false;
    gAttributionReady.store(true, std::memory_order_release);
}

// Belongs between measurements, when no marked thread is recording: an event that arrives while
// this runs may lose its count or its record.
void clear() noexcept
{
    // The index can be larger than the array, for instance 1500 after 1500 events, when only 1024
    // slots exist.
    unsigned const used = std::min(gNextRecord.load(std::memory_order_acquire), kCapacity);
    // The old contents stay, but without this mark report() would take a stale record for a new
    // one once its slot had been drawn again and not yet filled.
    for (unsigned i = 0; i < used; ++i)
        gRecords[i].complete.store(false, std::memory_order_relaxed);
    gNextRecord.store(0, std::memory_order_release);
    for (auto& count : gCounts)
        count.store(0, std::memory_order_release);
}

long events() noexcept
{
    // The counts are read one after another, so the total is an exact snapshot only while no audio
    // thread is recording.
    long total = 0;
    for (auto const& count : gCounts)
        total += count.load(std::memory_order_acquire);
    return total;
}

long events(Kind kind) noexcept { return gCounts[static_cast<int>(kind)].load(std::memory_order_acquire); }

// Allocates, sorts and starts other processes, so it is for a thread that is not marked, after the
// measured work has ended.
std::string report()
{
    if (events() == 0)
        return "none";
    // Events of one function from one place are reported once, with their count.
    struct Group
    {
        // Points into gRecords rather than copying, so clear() must not run while the report is
        // being built.
        Record const* first;
        long count;
    };
    // The key is the function's address, the detail and then the caller frames. Two mallocs from
    // the same call path share one key; the same malloc reached by another path gets its own
    // group.
    std::map<std::vector<void*>, Group> groups;
    // The map sorts by address, which means nothing to a reader. This list keeps the groups in the
    // order in which they were first recorded.
    std::vector<std::vector<void*>> order;
    std::vector<void*> allFrames;
    unsigned const used = std::min(gNextRecord.load(std::memory_order_acquire), kCapacity);
    for (unsigned i = 0; i < used; ++i)
    {
        Record const& r = gRecords[i];
        // The slot has been drawn, but its writer has not finished.
        if (!r.complete.load(std::memory_order_acquire))
            continue;
        std::vector<void*> key{reinterpret_cast<void*>(const_cast<char*>(r.function)), reinterpret_cast<void*>(r.detail)};
        // The recording's own frames are left out. The minimum keeps the start from passing the
        // end when a backtrace is shorter than kOwnFrames.
        key.insert(key.end(), r.frames + std::min(kOwnFrames, r.depth), r.frames + r.depth);
        // An existing group is left as it is, so first keeps pointing at the earliest record; the
        // count starts at 0 and is raised just below for new and known groups alike.
        auto [at, fresh] = groups.try_emplace(key, Group{&r, 0});
        ++at->second.count;
        if (fresh)
        {
            order.push_back(key);
            // The first two entries of the key are the function and the detail, not code
            // addresses, and must not reach the symboliser.
            allFrames.insert(allFrames.end(), key.begin() + 2, key.end());
        }
    }
    // Groups usually share their outer callers. unique() removes only neighbouring duplicates,
    // hence the sort before it.
    std::sort(allFrames.begin(), allFrames.end());
    allFrames.erase(std::unique(allFrames.begin(), allFrames.end()), allFrames.end());
    Symboliser symbols(allFrames);

    std::ostringstream out;
    out << events() << " event(s) on audio threads: " << events(Kind::allocation) << " allocation(s), "
        << events(Kind::deallocation) << " free(s), " << events(Kind::lock) << " lock(s), "
        << events(Kind::blockingCall) << " blocking call(s)";
    // Exactly 1024 events all fit, so the remark appears from the 1025th on. The group counts
    // below then add up to less than the totals above.
    if (gNextRecord.load(std::memory_order_acquire) > kCapacity)
        out << " (the first " << kCapacity << " kept)";
    out << '\n';
    for (auto const& key : order)
    {
        Group const& g = groups.at(key);
        out << kindName(g.first->kind) << ": " << g.first->function;
        if (g.first->detail != 0)
            out << "(" << g.first->detail << ")";
        out << ", " << g.count << " time(s), at\n";
        for (auto it = key.begin() + 2; it != key.end(); ++it)
            out << "    " << symbols.place(*it) << '\n';
    }
    return out.str();
}
} // namespace RealTimeGuard

// ---- The replaced functions ----

extern "C"
{
// The event is recorded before the forward, as in the other replacements, so a call that then
// blocks or fails has been noted too.
void* malloc(size_t size)
{
    note(Kind::allocation, "malloc");
    return __libc_malloc(size);
}

// Must not go through VARN_NEXT: dlsym may call calloc itself, which would start the lookup again
// from inside the lookup.
void* calloc(size_t count, size_t size)
{
    note(Kind::allocation, "calloc");
    return __libc_calloc(count, size);
}

// Counted once as an allocation, whether the block grows, shrinks or stays where it is.
void* realloc(void* p, size_t size)
{
    note(Kind::allocation, "realloc");
    return __libc_realloc(p, size);
}

void free(void* p)
{
    // Freeing null does nothing, so it is not reported as a deallocation.
    if (p == nullptr)
        return;
    note(Kind::deallocation, "free");
    __libc_free(p);
}

void* reallocarray(void* p, size_t count, size_t size)
{
    note(Kind::allocation, "reallocarray");
    return VARN_NEXT(reallocarray)(p, count, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    note(Kind::allocation, "posix_memalign");
    return VARN_NEXT(posix_memalign)(result, alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    note(Kind::allocation, "aligned_alloc");
    return VARN_NEXT(aligned_alloc)(alignment, size);
}

void* memalign(size_t alignment, size_t size)
{
    note(Kind::allocation, "memalign");
    return VARN_NEXT(memalign)(alignment, size);
}

void* valloc(size_t size)
{
    note(Kind::allocation, "valloc");
    return VARN_NEXT(valloc)(size);
}

void* pvalloc(size_t size)
{
    note(Kind::allocation, "pvalloc");
    return VARN_NEXT(pvalloc)(size);
}

// Locks and waits. The condition functions have an older version of the same
// name in the C library: the current one is asked for.
int pthread_mutex_lock(pthread_mutex_t* m)
{
    note(Kind::lock, "pthread_mutex_lock");
    return VARN_NEXT(pthread_mutex_lock)(m);
}

// Counted although it does not wait: the record shows that the audio thread uses the mutex at all.
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    note(Kind::lock, "pthread_mutex_trylock");
    return VARN_NEXT(pthread_mutex_trylock)(m);
}

int pthread_mutex_timedlock(pthread_mutex_t* m, timespec const* t)
{
    note(Kind::lock, "pthread_mutex_timedlock");
    return VARN_NEXT(pthread_mutex_timedlock)(m, t);
}

int pthread_mutex_clocklock(pthread_mutex_t* m, clockid_t c, timespec const* t)
{
    note(Kind::lock, "pthread_mutex_clocklock");
    return VARN_NEXT(pthread_mutex_clocklock)(m, c, t);
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    note(Kind::lock, "pthread_cond_wait");
    return VARN_NEXT_VERSION(pthread_cond_wait, "GLIBC_2.3.2")(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, timespec const* t)
{
    note(Kind::lock, "pthread_cond_timedwait");
    return VARN_NEXT_VERSION(pthread_cond_timedwait, "GLIBC_2.3.2")(c, m, t);
}

int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, timespec const* t)
{
    note(Kind::lock, "pthread_cond_clockwait");
    return VARN_NEXT(pthread_cond_clockwait)(c, m, clock, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    note(Kind::lock, "pthread_rwlock_rdlock");
    return VARN_NEXT(pthread_rwlock_rdlock)(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    note(Kind::lock, "pthread_rwlock_wrlock");
    return VARN_NEXT(pthread_rwlock_wrlock)(l);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* l)
{
    note(Kind::lock, "pthread_rwlock_tryrdlock");
    return VARN_NEXT(pthread_rwlock_tryrdlock)(l);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* l)
{
    note(Kind::lock, "pthread_rwlock_trywrlock");
    return VARN_NEXT(pthread_rwlock_trywrlock)(l);
}

int pthread_rwlock_timedrdlock(pthread_rwlock_t* l, timespec const* t)
{
    note(Kind::lock, "pthread_rwlock_timedrdlock");
    return VARN_NEXT(pthread_rwlock_timedrdlock)(l, t);
}

int pthread_rwlock_timedwrlock(pthread_rwlock_t* l, timespec const* t)
{
    note(Kind::lock, "pthread_rwlock_timedwrlock");
    return VARN_NEXT(pthread_rwlock_timedwrlock)(l, t);
}

int pthread_rwlock_clockrdlock(pthread_rwlock_t* l, clockid_t c, timespec const* t)
{
    note(Kind::lock, "pthread_rwlock_clockrdlock");
    return VARN_NEXT(pthread_rwlock_clockrdlock)(l, c, t);
}

int pthread_rwlock_clockwrlock(pthread_rwlock_t* l, clockid_t c, timespec const* t)
{
    note(Kind::lock, "pthread_rwlock_clockwrlock");
    return VARN_NEXT(pthread_rwlock_clockwrlock)(l, c, t);
}

int pthread_spin_lock(pthread_spinlock_t* l)
{
    note(Kind::lock, "pthread_spin_lock");
    return VARN_NEXT(pthread_spin_lock)(l);
}

int pthread_barrier_wait(pthread_barrier_t* b)
{
    note(Kind::lock, "pthread_barrier_wait");
    return VARN_NEXT(pthread_barrier_wait)(b);
}

// Waiting for another thread to end is filed under locks, together with the other waits on
// threads.
int pthread_join(pthread_t t, void** result)
{
    note(Kind::lock, "pthread_join");
    return VARN_NEXT(pthread_join)(t, result);
}

int sem_wait(sem_t* s)
{
    note(Kind::lock, "sem_wait");
    return VARN_NEXT(sem_wait)(s);
}

int sem_timedwait(sem_t* s, timespec const* t)
{
    note(Kind::lock, "sem_timedwait");
    return VARN_NEXT(sem_timedwait)(s, t);
}

int sem_clockwait(sem_t* s, clockid_t c, timespec const* t)
{
    note(Kind::lock, "sem_clockwait");
    return VARN_NEXT(sem_clockwait)(s, c, t);
}

// System calls that may block. syscall() is counted except for the futex
// operations that only wake or requeue others.
long syscall(long number, ...)
{
    va_list args;
    va_start(args, number);
    // A variadic function cannot tell how many arguments it was given. Linux system calls take at
    // most six, so six are passed on, and the kernel ignores those that the call does not use.
    long a[6];
    for (long& arg : a)
        arg = va_arg(args, long);
    va_end(args);
    // For a futex call a[0] is the address and a[1] the operation, so a private wake-up (a[1] =
    // 129) passes uncounted while a wait is recorded. The system call's number goes into detail
    // and appears in brackets in the report.
    if (number != SYS_futex || !futexNeverBlocks(a[1]))
        note(Kind::blockingCall, "syscall", number);
    return VARN_NEXT(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int nanosleep(timespec const* request, timespec* remaining)
{
    note(Kind::blockingCall, "nanosleep");
    return VARN_NEXT(nanosleep)(request, remaining);
}

int clock_nanosleep(clockid_t clock, int flags, timespec const* request, timespec* remaining)
{
    note(Kind::blockingCall, "clock_nanosleep");
    return VARN_NEXT(clock_nanosleep)(clock, flags, request, remaining);
}

int usleep(useconds_t microseconds)
{
    note(Kind::blockingCall, "usleep");
    return VARN_NEXT(usleep)(microseconds);
}

unsigned sleep(unsigned seconds)
{
    note(Kind::blockingCall, "sleep");
    return VARN_NEXT(sleep)(seconds);
}

// Takes no lock, but gives the processor away, and when the thread runs again is up to the
// scheduler.
int sched_yield()
{
    note(Kind::blockingCall, "sched_yield");
    return VARN_NEXT(sched_yield)();
}

ssize_t read(int fd, void* buffer, size_t size)
{
    note(Kind::blockingCall, "read");
    return VARN_NEXT(read)(fd, buffer, size);
}

ssize_t write(int fd, void const* buffer, size_t size)
{
    note(Kind::blockingCall, "write");
    return VARN_NEXT(write)(fd, buffer, size);
}

ssize_t readv(int fd, iovec const* v, int count)
{
    note(Kind::blockingCall, "readv");
    return VARN_NEXT(readv)(fd, v, count);
}

ssize_t writev(int fd, iovec const* v, int count)
{
    note(Kind::blockingCall, "writev");
    return VARN_NEXT(writev)(fd, v, count);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    note(Kind::blockingCall, "pread");
    return VARN_NEXT(pread)(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, void const* buffer, size_t size, off_t offset)
{
    note(Kind::blockingCall, "pwrite");
    return VARN_NEXT(pwrite)(fd, buffer, size, offset);
}

// open's mode is there only when the flags create a file.
static mode_t modeOf(int flags, va_list args)
{
    // O_TMPFILE consists of several bits, one of them shared with O_DIRECTORY, so all of them have
    // to be set: a plain O_DIRECTORY open brings no mode. The mode is read as int because small
    // integer types are promoted when passed as variable arguments.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

int open(char const* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t const mode = modeOf(flags, args);
    va_end(args);
    note(Kind::blockingCall, "open");
    // The mode is passed on in every case; when the flags create no file it is 0 and the system
    // ignores it.
    return VARN_NEXT(open)(path, flags, mode);
}

int open64(char const* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t const mode = modeOf(flags, args);
    va_end(args);
    note(Kind::blockingCall, "open64");
    return VARN_NEXT(open64)(path, flags, mode);
}

int openat(int directory, char const* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t const mode = modeOf(flags, args);
    va_end(args);
    note(Kind::blockingCall, "openat");
    return VARN_NEXT(openat)(directory, path, flags, mode);
}

int openat64(int directory, char const* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t const mode = modeOf(flags, args);
    va_end(args);
    note(Kind::blockingCall, "openat64");
    return VARN_NEXT(openat64)(directory, path, flags, mode);
}

int close(int fd)
{
    note(Kind::blockingCall, "close");
    return VARN_NEXT(close)(fd);
}

// The stream functions write through the C library's internal entry points,
// which the replacements above do not see; the common ones are counted here
// (formatted output, printf and kin, is not).
FILE* fopen(char const* path, char const* mode)
{
    note(Kind::blockingCall, "fopen");
    return VARN_NEXT(fopen)(path, mode);
}

FILE* fopen64(char const* path, char const* mode)
{
    note(Kind::blockingCall, "fopen64");
    return VARN_NEXT(fopen64)(path, mode);
}

int fclose(FILE* f)
{
    note(Kind::blockingCall, "fclose");
    return VARN_NEXT(fclose)(f);
}

int fflush(FILE* f)
{
    note(Kind::blockingCall, "fflush");
    return VARN_NEXT(fflush)(f);
}

// Counted on each call, including those that the stream's buffer can serve without reaching the
// kernel.
size_t fread(void* buffer, size_t size, size_t count, FILE* f)
{
    note(Kind::blockingCall, "fread");
    return VARN_NEXT(fread)(buffer, size, count, f);
}

size_t fwrite(void const* buffer, size_t size, size_t count, FILE* f)
{
    note(Kind::blockingCall, "fwrite");
    return VARN_NEXT(fwrite)(buffer, size, count, f);
}

int fputs(char const* text, FILE* f)
{
    note(Kind::blockingCall, "fputs");
    return VARN_NEXT(fputs)(text, f);
}

int puts(char const* text)
{
    note(Kind::blockingCall, "puts");
    return VARN_NEXT(puts)(text);
}

// A timeout of 0 returns at once but is counted as well, since the arguments are not examined.
int poll(pollfd* fds, nfds_t count, int timeout)
{
    note(Kind::blockingCall, "poll");
    return VARN_NEXT(poll)(fds, count, timeout);
}

int ppoll(pollfd* fds, nfds_t count, timespec const* timeout, sigset_t const* mask)
{
    note(Kind::blockingCall, "ppoll");
    return VARN_NEXT(ppoll)(fds, count, timeout, mask);
}

int select(int count, fd_set* r, fd_set* w, fd_set* e, timeval* timeout)
{
    note(Kind::blockingCall, "select");
    return VARN_NEXT(select)(count, r, w, e, timeout);
}

int pselect(int count, fd_set* r, fd_set* w, fd_set* e, timespec const* timeout, sigset_t const* mask)
{
    note(Kind::blockingCall, "pselect");
    return VARN_NEXT(pselect)(count, r, w, e, timeout, mask);
}

int epoll_wait(int fd, epoll_event* events, int count, int timeout)
{
    note(Kind::blockingCall, "epoll_wait");
    return VARN_NEXT(epoll_wait)(fd, events, count, timeout);
}

int epoll_pwait(int fd, epoll_event* events, int count, int timeout, sigset_t const* mask)
{
    note(Kind::blockingCall, "epoll_pwait");
    return VARN_NEXT(epoll_pwait)(fd, events, count, timeout, mask);
}

// Counted whatever the flags say, so a non-blocking receive is an event too.
ssize_t recv(int fd, void* buffer, size_t size, int flags)
{
    note(Kind::blockingCall, "recv");
    return VARN_NEXT(recv)(fd, buffer, size, flags);
}

ssize_t recvfrom(int fd, void* buffer, size_t size, int flags, sockaddr* from, socklen_t* length)
{
    note(Kind::blockingCall, "recvfrom");
    return VARN_NEXT(recvfrom)(fd, buffer, size, flags, from, length);
}

ssize_t recvmsg(int fd, msghdr* message, int flags)
{
    note(Kind::blockingCall, "recvmsg");
    return VARN_NEXT(recvmsg)(fd, message, flags);
}

ssize_t send(int fd, void const* buffer, size_t size, int flags)
{
    note(Kind::blockingCall, "send");
    return VARN_NEXT(send)(fd, buffer, size, flags);
}

ssize_t sendto(int fd, void const* buffer, size_t size, int flags, sockaddr const* to, socklen_t length)
{
    note(Kind::blockingCall, "sendto");
    return VARN_NEXT(sendto)(fd, buffer, size, flags, to, length);
}

ssize_t sendmsg(int fd, msghdr const* message, int flags)
{
    note(Kind::blockingCall, "sendmsg");
    return VARN_NEXT(sendmsg)(fd, message, flags);
}

int connect(int fd, sockaddr const* address, socklen_t length)
{
    note(Kind::blockingCall, "connect");
    return VARN_NEXT(connect)(fd, address, length);
}

int accept(int fd, sockaddr* address, socklen_t* length)
{
    note(Kind::blockingCall, "accept");
    return VARN_NEXT(accept)(fd, address, length);
}

int fsync(int fd)
{
    note(Kind::blockingCall, "fsync");
    return VARN_NEXT(fsync)(fd);
}

int fdatasync(int fd)
{
    note(Kind::blockingCall, "fdatasync");
    return VARN_NEXT(fdatasync)(fd);
}

// Mapping and unmapping take the process's memory-map lock.
void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset)
{
    note(Kind::blockingCall, "mmap");
    return VARN_NEXT(mmap)(address, size, protection, flags, fd, offset);
}

int munmap(void* address, size_t size)
{
    note(Kind::blockingCall, "munmap");
    return VARN_NEXT(munmap)(address, size);
}
} // extern "C"

// ---- operator new and delete, every form ----

void* operator new(std::size_t size)
{
    // Recorded under its own name, and the allocator below bypasses malloc(), so the report shows
    // one "operator new" and no second event.
    note(Kind::allocation, "operator new");
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    note(Kind::allocation, "operator new[]");
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    note(Kind::allocation, "operator new");
    // Failure comes back as null, since this form must not throw. Zero bytes become one for the
    // same reason as in allocateOrThrow().
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    note(Kind::allocation, "operator new[]");
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    note(Kind::allocation, "operator new");
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    note(Kind::allocation, "operator new[]");
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    note(Kind::allocation, "operator new");
    // The version without a throw: the null from a failed allocation goes straight to the caller.
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    note(Kind::allocation, "operator new[]");
    return allocateAligned(size, alignment);
}

// The forms from here on differ only in their parameters. Size and alignment are not needed to
// free the block, so they are ignored. All forms are replaced together, so that memory from the
// operators above returns to the allocator it came from.
void operator delete(void* p) noexcept { release(p, "operator delete"); }
void operator delete[](void* p) noexcept { release(p, "operator delete[]"); }
void operator delete(void* p, std::size_t) noexcept { release(p, "operator delete"); }
void operator delete[](void* p, std::size_t) noexcept { release(p, "operator delete[]"); }
void operator delete(void* p, std::nothrow_t const&) noexcept { release(p, "operator delete"); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { release(p, "operator delete[]"); }
void operator delete(void* p, std::align_val_t) noexcept { release(p, "operator delete"); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p, "operator delete[]"); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p, "operator delete"); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p, "operator delete[]"); }
void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept { release(p, "operator delete"); }
void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept { release(p, "operator delete[]"); }

#endif
