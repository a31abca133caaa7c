// The audio thread and the design thread on one shared core: the DSP host
// with the product engine at 96 kHz stereo in 64-sample blocks, every stage
// on, each parameter whose change designs a new kernel (or builds a tape
// machine) swept in turn across its range, one block per period of
// 64 / 96000 s in real time. Every thread of the process runs on the first
// core the process may use (choose it with taskset), the audio thread as an
// ordinary thread (SCHED_OTHER), as a host without real-time privileges runs
// it. Where allowed, the audio thread runs at nice -10, so that other
// processes' work on that core (builds at nice 0 or 10) stays out of the
// figures; the reference then raises the background threads to the same
// nice value, so that audio and design threads have the same standing there.
//
// A block's time runs from the moment it is due (the sleep's deadline) to
// the end of its processing, so a late wake-up counts against it. Figures,
// as shares of the block's period, with the background threads (design
// thread, engine builder) at the priority the product gives them: the
// slowest block (slowest) and the 99.9th percentile (p999); the audio
// thread's own CPU time in its slowest block (own_slowest), what the audio
// side itself costs; the most CPU time the background threads got inside
// one block, between the audio thread's wake-up and the block's end
// (stolen_most), which is time they took from it. The same with the
// background threads raised back to the audio thread's priority (suffix
// _normal: the reference), the two alternating sweep by sweep in the same
// run; raising needs CAP_SYS_NICE, without it the reference is left out and
// the label says so. The floor is the bare pacing with nothing processed:
// how late this machine wakes a thread on its own (on a virtual machine
// whose host is busy, several periods).

#include "bench/StereoHostConfig.h"
#include "engine/host/QVLBackgroundPriority.h"
#include "tests/support/ThreadScheduling.h"

#include "product/chain/QVL0047EngineFactory.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "definitions/QVLDspParameterDescriptor.h"
#include "engine/host/QVLPublicDSP.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace shared_core_bench {

namespace
{

namespace P = QVL0047ParameterIndex;

constexpr double kRate = 96000.0;
constexpr uint32_t kBlock = 64;
constexpr uint32_t kChannels = 2;
constexpr double kPeriodSeconds = kBlock / kRate;
/** One sweep up and down the range per second. */
constexpr uint32_t kBlocksPerSweep = static_cast<uint32_t>(kRate) / kBlock;
/** Sweeps per parameter and priority: the two priorities alternate sweep by sweep. */
constexpr int kSweeps = 2;

struct Swept
{
    uint32_t index;
    char const* name;
    /** Modes and switches: the host sends whole values. */
    bool stepped;
};

/**
    The parameters whose change asks the design thread for work: the
    equalisers' kernels (tube, tape machine, filter and emphasis tilt, and
    the mix and on/off switches that scale the tube's and the tape's
    responses) and the tape machines built for a mode.
*/
constexpr std::array<Swept, 9> kRedesigning{{
    {P::tubeAmount, "Tube Amount", false},
    {P::tubeMode, "Tube Mode", true},
    {P::tapeAmount, "Tape Amount", false},
    {P::tapeMode, "Tape Mode", true},
    {P::masterMix, "Master Mix", false},
    {P::tubeOn, "Tube On/Off", true},
    {P::tapeOn, "Tape On/Off", true},
    {P::filterTilt, "Filter Tilt", false},
    {P::emphasisTilt, "Emphasis Tilt", false},
}};

using threadscheduling::threadsOfProcess;

/** Every thread of the process on one core; new threads inherit it from the thread that starts them. */
class PinnedToOneCore
{
public:
    PinnedToOneCore()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof(allowed), &allowed);
        while (mCore < CPU_SETSIZE && !CPU_ISSET(mCore, &allowed))
            ++mCore;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(mCore, &one);
        for (pid_t tid : threadsOfProcess())
        {
            cpu_set_t before;
            if (sched_getaffinity(tid, sizeof(before), &before) == 0 && sched_setaffinity(tid, sizeof(one), &one) == 0)
                mRestore.emplace_back(tid, before);
        }
    }
    ~PinnedToOneCore()
    {
        for (auto const& [tid, mask] : mRestore)
            sched_setaffinity(tid, sizeof(mask), &mask);
    }
    PinnedToOneCore(PinnedToOneCore const&) = delete;
    PinnedToOneCore& operator=(PinnedToOneCore const&) = delete;

    int core() const noexcept { return mCore; }

private:
    int mCore = 0;
    std::vector<std::pair<pid_t, cpu_set_t>> mRestore;
};

/** The audio thread's timer wakes it when due, as a sound card's interrupt would, not up to 50 µs later. */
class ExactTimer
{
public:
    ExactTimer() : mSlack(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) { prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0); }
    ~ExactTimer() { prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(mSlack), 0, 0, 0); }
    ExactTimer(ExactTimer const&) = delete;
    ExactTimer& operator=(ExactTimer const&) = delete;

private:
    int mSlack;
};

/** The audio thread's nice value while it runs, when the process may raise it. */
constexpr int kAudioNice = -10;

/** The calling thread at kAudioNice, or left as it is where refused; restores its nice value. */
class AudioNice
{
public:
    AudioNice() : mSelf(gettid()), mBefore(getpriority(PRIO_PROCESS, static_cast<id_t>(mSelf)))
    {
        mNice = setpriority(PRIO_PROCESS, static_cast<id_t>(mSelf), kAudioNice) == 0 ? kAudioNice : mBefore;
    }
    ~AudioNice() { setpriority(PRIO_PROCESS, static_cast<id_t>(mSelf), mBefore); }
    AudioNice(AudioNice const&) = delete;
    AudioNice& operator=(AudioNice const&) = delete;

    int nice() const noexcept { return mNice; }

private:
    pid_t mSelf;
    int mBefore;
    int mNice;
};

bool isLowered(pid_t tid) { return threadscheduling::niceOf(tid) == QVLBackgroundPriority::kLowestNice; }

/** Sets the threads to the given nice value; false when refused. */
bool setBackground(std::vector<pid_t> const& tids, int nice)
{
    bool done = true;
    for (pid_t tid : tids)
        done = setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 && done;
    return done;
}

float sweepValue(Swept const& p, uint32_t b)
{
    QVLDspParameterDescriptor const& d = dspParameterDescriptors[p.index];
    double const phase = static_cast<double>(b % kBlocksPerSweep) / kBlocksPerSweep;
    double const t = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
    double const value = d.minValue + t * (d.maxValue - d.minValue);
    return static_cast<float>(p.stepped ? std::round(value) : value);
}

timespec plus(timespec t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    while (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

double secondsBetween(timespec const& from, timespec const& to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) + 1e-9 * static_cast<double>(to.tv_nsec - from.tv_nsec);
}

double secondsOn(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/** The CPU-time clock of another thread of the process, by its id (the kernel's encoding, as glibc builds it). */
clockid_t cpuClockOf(pid_t tid)
{
    constexpr clockid_t kPerThreadScheduled = 6;
    return static_cast<clockid_t>((~static_cast<unsigned>(tid)) << 3) | kPerThreadScheduled;
}

/** What one set of blocks showed, each in periods. */
struct Series
{
    /** From the moment the block was due to the end of its processing. */
    std::vector<double> blocks;
    /** The audio thread's own CPU time in the block. */
    std::vector<double> own;
    /** From the moment the block was due to the audio thread's wake-up. */
    std::vector<double> wakes;
    /** CPU time the background threads got between the audio thread's wake-up and the block's end. */
    std::vector<double> stolen;
    /** Blocks in which the audio thread gave up the core (it waited for something), and page faults in them. */
    double waited = 0.0;
    double faults = 0.0;
};

rusage threadUsage()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage;
}

/**
    One sweep in real time (none: the bare pacing, nothing processed, the
    machine's own floor). A block that overran leaves the next one due at
    once, as a host's would.
*/
void pacedSweep(QVLPublicDSP* host, Swept const& p, QVLAudioBuffer<float>& input, QVLAudioBuffer<float>& output,
                std::vector<clockid_t> const& background, Series& series)
{
    long const period = std::lround(kPeriodSeconds * 1e9);
    auto backgroundSeconds = [&background] {
        double sum = 0.0;
        for (clockid_t clock : background)
            sum += secondsOn(clock);
        return sum;
    };
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    due = plus(due, period);
    for (uint32_t b = 0; b < kBlocksPerSweep; ++b)
    {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0)
        {
        }
        timespec woken{};
        clock_gettime(CLOCK_MONOTONIC, &woken);
        rusage const usageBefore = threadUsage();
        double const ownBefore = secondsOn(CLOCK_THREAD_CPUTIME_ID);
        double const backgroundBefore = backgroundSeconds();
        if (host != nullptr)
        {
            host->setParameter(p.index, sweepValue(p, b), false);
            host->process(input, output, kBlock, false);
        }
        double const backgroundAfter = backgroundSeconds();
        double const ownAfter = secondsOn(CLOCK_THREAD_CPUTIME_ID);
        rusage const usageAfter = threadUsage();
        if (usageAfter.ru_nvcsw != usageBefore.ru_nvcsw)
            series.waited += 1.0;
        series.faults += static_cast<double>(usageAfter.ru_minflt - usageBefore.ru_minflt + usageAfter.ru_majflt
                                             - usageBefore.ru_majflt);
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &end);
        series.blocks.push_back(secondsBetween(due, end) / kPeriodSeconds);
        series.wakes.push_back(secondsBetween(due, woken) / kPeriodSeconds);
        series.own.push_back((ownAfter - ownBefore) / kPeriodSeconds);
        series.stolen.push_back((backgroundAfter - backgroundBefore) / kPeriodSeconds);
        due = plus(due, period);
        if (secondsBetween(due, end) > 0.0)
            due = end;
    }
}

double percentile(std::vector<double> shares, double q)
{
    if (shares.empty())
        return 0.0;
    auto const at = static_cast<size_t>(q * static_cast<double>(shares.size() - 1));
    std::nth_element(shares.begin(), shares.begin() + static_cast<long>(at), shares.end());
    return shares[at];
}

void report(benchmark::State& state, Series const& series, std::string const& suffix)
{
    state.counters["slowest" + suffix] = percentile(series.blocks, 1.0);
    state.counters["p999" + suffix] = percentile(series.blocks, 0.999);
    state.counters["own_slowest" + suffix] = percentile(series.own, 1.0);
    state.counters["wake_latest" + suffix] = percentile(series.wakes, 1.0);
    state.counters["wake_p999" + suffix] = percentile(series.wakes, 0.999);
    state.counters["stolen_most" + suffix] = percentile(series.stolen, 1.0);
    state.counters["stolen_blocks" + suffix] = static_cast<double>(
        std::count_if(series.stolen.begin(), series.stolen.end(), [](double share) { return share > 0.01; }));
    state.counters["waited" + suffix] = series.waited;
    state.counters["faults" + suffix] = series.faults;
}

void BM_sharedCoreAutomation(benchmark::State& state)
{
    Swept const& p = kRedesigning[static_cast<size_t>(state.range(0))];
    QVLAudioBuffer<float> input(kChannels, kBlock);
    QVLAudioBuffer<float> output(kChannels, kBlock);
    for (uint32_t c = 0; c < kChannels; ++c)
        for (uint32_t i = 0; i < kBlock; ++i)
            input.channels[c][i] = 0.25f * std::sin(0.031f * static_cast<float>(i + 17 * c));

    Series lowered;
    Series raised;
    Series floor;
    bool referenceRefused = false;
    int ownLowered = 0;
    int core = 0;
    int audioNice = 0;
    for (auto _ : state)
    {
        PinnedToOneCore const pin;
        core = pin.core();
        ExactTimer const timer;
        AudioNice const audio;
        audioNice = audio.nice();
        std::set<pid_t> const before = threadsOfProcess();
        auto host = std::make_unique<QVLPublicDSP>(benchsupport::stereoHostConfig(kRate, kBlock), false, qvl0047EngineFactory());
        std::set<pid_t> const started = threadscheduling::startedSince(before);
        std::vector<pid_t> const background(started.begin(), started.end());
        std::vector<clockid_t> clocks;
        for (pid_t tid : background)
            clocks.push_back(cpuClockOf(tid));
        for (uint32_t on : {P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn})
            host->setParameter(on, 1.0f, false);
        host->reset();
        for (int b = 0; b < 200; ++b)
            host->process(input, output, kBlock, false);
        host->waitForWorkThread();
        // Each background thread lowers itself when it starts its loop.
        threadscheduling::awaitScheduling(started, SCHED_OTHER, QVLBackgroundPriority::kLowestNice);
        ownLowered = static_cast<int>(std::count_if(background.begin(), background.end(), isLowered));

        pacedSweep(nullptr, p, input, output, clocks, floor);
        for (int sweep = 0; sweep < kSweeps; ++sweep)
        {
            setBackground(background, QVLBackgroundPriority::kLowestNice);
            pacedSweep(host.get(), p, input, output, clocks, lowered);
            if (!referenceRefused && setBackground(background, audioNice))
                pacedSweep(host.get(), p, input, output, clocks, raised);
            else
                referenceRefused = true;
        }
        setBackground(background, QVLBackgroundPriority::kLowestNice);
        host.reset();
    }
    std::string label = std::string(p.name) + ", core " + std::to_string(core) + ", audio nice " + std::to_string(audioNice);
    if (referenceRefused)
        label += ", no reference: raising a thread back needs CAP_SYS_NICE";
    state.SetLabel(label);
    state.counters["own_lowered_threads"] = ownLowered;
    report(state, lowered, "");
    if (!referenceRefused)
        report(state, raised, "_normal");
    state.counters["slowest_floor"] = percentile(floor.blocks, 1.0);
    state.counters["p999_floor"] = percentile(floor.blocks, 0.999);
}
BENCHMARK(BM_sharedCoreAutomation)
    ->DenseRange(0, static_cast<int>(kRedesigning.size()) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace shared_core_bench
