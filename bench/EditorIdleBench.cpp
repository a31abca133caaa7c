// What the editor costs while it is open, in CPU time of one core under
// Mesa's software OpenGL (llvmpipe).
//
// Nothing moving: the built Standalone app on an X server of the benchmark's
// own, without a sound device (ALSA's null device has no clock: JUCE's audio
// thread would spin on it and hide the editor's share), measured for 10 s
// once its first frames are drawn. Reference in the same run: that X server
// alone for 10 s. Figures: the app's and the server's share of one core, and
// their sum against the server alone.
//
// Meters moving: the Standalone takes no input under Xvfb, so the editor runs
// in this process over the product's processor and panel, fed a 1 kHz sine at
// -6 dBFS in 512-sample blocks at 48 kHz from a thread paced like a sound
// card, for 10 s; then the same with silence. Reference in the same run: the
// processor fed the sine for 10 s with no editor open. Figures: the process's
// share of one core, the frames drawn and their rate, and the ratio to the
// reference.

#include "bench/EditorFrameSupport.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "tests/support/PacedSinePlayer.h"
#include "tests/support/SourceTreeFiles.h"
#include "tests/support/XvfbProcess.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/panel/QVL0047WMKSketch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace editor_idle_bench {

namespace
{

constexpr double kMeasureSeconds = 10.0;
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

/** CPU seconds (user and system, every thread) a process has used; 0 when it is gone. */
double processCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto const end = text.rfind(')');
    if (end == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/** CPU seconds this process has used. */
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto const seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/** Shares of one core that `cpu` (CPU seconds of each process, read at start and end) used over `wall` seconds. */
template <typename Cpu>
double shareOver(double wallSeconds, Cpu cpu, std::function<void()> const& wait)
{
    double const before = cpu();
    wait();
    return (cpu() - before) / wallSeconds;
}

/** The Standalone app under its own HOME and data folders on `display`, killed on destruction. */
class StandaloneApp
{
public:
    explicit StandaloneApp(std::string const& display)
    {
        auto const home = std::filesystem::path(folder.getFile().getFullPathName().toStdString());
        auto const assets = home / "data" / "Quillfern" / ".assets";
        std::filesystem::create_directories(assets);
        for (char const* name : {".textv.1", ".text2v.1"})
            std::filesystem::copy_file(sourceTreePath("resources/fonts") / name, assets / name);
        // No sound device: the app runs without audio, so nothing reaches its meters.
        std::ofstream(home / ".asoundrc") << "pcm.!default { type hw card 99 }\n";
        pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            execl(VARN_BENCH_STANDALONE_APP, VARN_BENCH_STANDALONE_APP, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~StandaloneApp()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    StandaloneApp(StandaloneApp const&) = delete;
    StandaloneApp& operator=(StandaloneApp const&) = delete;

    pid_t const& processId() const noexcept { return pid; }

private:
    juce::TemporaryFile folder{"varn-idle-bench"};
    pid_t pid = -1;
};

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void BM_editorIdleStandalone(benchmark::State& state)
{
    // The server's own display: this process's DISPLAY (JUCE's) stays as it was.
    std::string const previous = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    XvfbProcess server;
    std::string const display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    if (previous.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", previous.c_str(), 1);
    if (!server.started())
    {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state)
    {
        auto const serverCpu = [&] { return processCpuSeconds(server.processId()); };
        double const reference = shareOver(kMeasureSeconds, serverCpu, [] { sleepSeconds(kMeasureSeconds); });

        StandaloneApp app(display);
        auto const appCpu = [&] { return processCpuSeconds(app.processId()); };
        // Starting up and the first frames take a while on the software rasteriser: wait until a second costs
        // under a fifth of a core, for at most a minute.
        for (int second = 0; second < 60; ++second)
            if (shareOver(1.0, appCpu, [] { sleepSeconds(1.0); }) < 0.2 && second >= 5)
                break;
        double const serverBefore = serverCpu();
        double const appShare = shareOver(kMeasureSeconds, appCpu, [] { sleepSeconds(kMeasureSeconds); });
        double const serverShare = (serverCpu() - serverBefore) / kMeasureSeconds;
        // One clock tick over the window is what the reference can resolve.
        double const resolution = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / kMeasureSeconds;
        state.counters["app_cpu_pct"] = 100.0 * appShare;
        state.counters["xvfb_cpu_pct"] = 100.0 * serverShare;
        state.counters["xvfb_alone_cpu_pct"] = 100.0 * reference;
        state.counters["over_xvfb_alone"] = (appShare + serverShare) / std::max(reference, resolution);
    }
    state.SetLabel("Standalone, nothing moving, 10 s");
}

std::atomic<int> framesDrawn{0};
void countFrame(juce::WMKAudioProcessorEditor&) { framesDrawn.fetch_add(1); }

/** Runs the message loop (the editor's ticks) for `seconds`. */
void pumpFor(double seconds)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    runMessageLoopUntil([&] { return std::chrono::steady_clock::now() >= end; }, 1000.0 * seconds + 5000.0);
}

void BM_editorMetersMovingInProcess(benchmark::State& state)
{
    if (!editor_frame_support::setUpDisplay())
    {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    float const amplitude = std::pow(10.0f, -6.0f / 20.0f);
    for (auto _ : state)
    {
        juce::WMKAudioProcessor processor(qvl0047EngineFactory(), "");
        processor.setRateAndBufferSizeDetails(kSampleRate, kBlockSize);
        processor.prepareToPlay(kSampleRate, kBlockSize);
        double reference = 0.0;
        {
            PacedSinePlayer const sine(processor, amplitude, kSampleRate, kBlockSize);
            reference = shareOver(kMeasureSeconds, ownCpuSeconds, [] { pumpFor(kMeasureSeconds); });
        }
        double moving = 0.0;
        double silent = 0.0;
        int movingFrames = 0;
        int silentFrames = 0;
        {
            juce::WMKAudioProcessorEditor editor(processor, QVL0047WMKSketch::factory());
            juce::WMKAudioProcessorEditor::frameEndHook.store(&countFrame);
            editor_frame_support::showOnDesktop(editor);
            {
                PacedSinePlayer const sine(processor, amplitude, kSampleRate, kBlockSize);
                pumpFor(5.0);
                auto const first = framesDrawn.load();
                moving = shareOver(kMeasureSeconds, ownCpuSeconds, [] { pumpFor(kMeasureSeconds); });
                movingFrames = framesDrawn.load() - first;
            }
            {
                PacedSinePlayer const quiet(processor, 0.0f, kSampleRate, kBlockSize);
                pumpFor(5.0);
                auto const first = framesDrawn.load();
                silent = shareOver(kMeasureSeconds, ownCpuSeconds, [] { pumpFor(kMeasureSeconds); });
                silentFrames = framesDrawn.load() - first;
            }
            juce::WMKAudioProcessorEditor::frameEndHook.store(nullptr);
            editor.removeFromDesktop();
        }
        state.counters["moving_cpu_pct"] = 100.0 * moving;
        state.counters["moving_frames"] = movingFrames;
        state.counters["moving_fps"] = movingFrames / kMeasureSeconds;
        state.counters["silent_cpu_pct"] = 100.0 * silent;
        state.counters["silent_frames"] = silentFrames;
        state.counters["no_editor_cpu_pct"] = 100.0 * reference;
        state.counters["moving_over_no_editor"] = moving / reference;
    }
    state.SetLabel("in process, 1 kHz at -6 dBFS then silence, 10 s each");
}

} // namespace

BENCHMARK(BM_editorIdleStandalone)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_editorMetersMovingInProcess)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace editor_idle_bench
