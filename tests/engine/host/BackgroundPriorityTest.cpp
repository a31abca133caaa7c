// The threads that work for the audio thread in the background (the FIR
// design thread and the DSP host's engine builder) run at nice 19, read back
// from the kernel, and lower nothing but themselves; where a sandbox refuses
// that, a thread runs on as it was.

#include "tests/engine/host/TestEngine.h"
#include "tests/support/ThreadScheduling.h"

#include "dsp/fir/QVLFIRDesignQueue.h"
#include "engine/host/QVLBackgroundPriority.h"

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace background_priority_test {

namespace
{

using namespace threadscheduling;
using Level = QVLBackgroundPriority::Level;

constexpr uint32_t kHqMode = 43;

TEST(BackgroundPriority, TheHostsBackgroundThreadsAndOnlyTheyRunAtTheLowestNice)
{
    ASSERT_FALSE(QVLFIRDesignQueue::process().hasRunner()) << "no design thread may run before the host starts one";
    pid_t const self = gettid();
    int const ownPolicy = policyOf(self);
    int const ownNice = niceOf(self);
    int const mainPolicy = policyOf(getpid());
    auto const before = threadsOfProcess();

    auto options = std::make_shared<TestEngineOptions>();
    QVLPublicDSP host(testConfig(), false, testEngineFactory(options));
    host.waitForWorkThread();
    auto const started = startedSince(before);
    EXPECT_EQ(started.size(), 2u) << "the design thread and the engine builder";
    EXPECT_TRUE(awaitScheduling(started, SCHED_OTHER, QVLBackgroundPriority::kLowestNice));

    // An engine swap builds and releases on the builder, which stays low.
    QVLAudioBuffer<float> input(2, 64);
    QVLAudioBuffer<float> output(2, 64);
    host.process(input, output, 64, false);
    host.setParameter(kHqMode, 1.0f, false);
    for (int block = 0; block < 400 && !host.isHqActive(); ++block)
    {
        host.process(input, output, 64, false);
        host.waitForWorkThread();
    }
    EXPECT_TRUE(host.isHqActive());
    EXPECT_EQ(startedSince(before), started) << "no other thread was started for the swap";
    EXPECT_TRUE(awaitScheduling(started, SCHED_OTHER, QVLBackgroundPriority::kLowestNice));

    EXPECT_EQ(policyOf(self), ownPolicy) << "the thread that built the host keeps its priority";
    EXPECT_EQ(niceOf(self), ownNice);
    EXPECT_EQ(policyOf(getpid()), mainPolicy) << "the process's main thread keeps its priority";
}

/**
    Makes the kernel refuse the given system calls with EPERM on the calling
    thread from now on, as a sandbox would; other threads are untouched.
*/
bool refuseOnThisThread(std::vector<int> const& syscalls)
{
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (int nr : syscalls)
    {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog const filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

struct RefusalCase
{
    char const* what;
    std::vector<int> refused;
    Level level;
    int policy;
    /** The nice value afterwards; kUnchanged: the one the thread had. */
    int nice;
};

constexpr int kUnchanged = 100;

TEST(BackgroundPriority, RunsOnAsItWasWhereTheLowestNiceIsRefused)
{
    std::vector<RefusalCase> const cases{
        {"nothing refused", {}, Level::lowestNice, SCHED_OTHER, 19},
        {"setpriority refused", {SYS_setpriority}, Level::unchanged, SCHED_OTHER, kUnchanged},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool filtered = false;
        Level level = Level::unchanged;
        int policy = -1;
        int nice = 0;
        int niceBefore = 0;
        // A thread of its own: what it is lowered to goes with it.
        std::thread([&] {
            pid_t const self = gettid();
            niceBefore = niceOf(self);
            filtered = c.refused.empty() || refuseOnThisThread(c.refused);
            level = QVLBackgroundPriority::lowerCallingThread();
            policy = policyOf(self);
            nice = niceOf(self);
        }).join();
        ASSERT_TRUE(filtered) << "the kernel did not take the filter";
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(policy, c.policy);
        EXPECT_EQ(nice, c.nice == kUnchanged ? niceBefore : c.nice);
    }
}

} // namespace

} // namespace background_priority_test
