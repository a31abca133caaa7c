// A preference set (the value kept, written to the store and its domain saved:
// lock, read the file again, set the key, write a temporary file, rename it
// over) against writing the same bytes to a temporary file with write and
// renaming it over a file in the same folder. The ratio is what the store adds
// to the bare atomic replace of the file.

#include "bench/BenchSupport.h"

#include "tests/support/TemporaryConfigFolder.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace preference_bench {

namespace
{

char const* const kMakerDomain = VARN_BENCH_MAKER_DOMAIN_ID;

void BM_preferenceSet(benchmark::State& state)
{
    TemporaryConfigFolder config;
    juce::WMKUserPrefs prefs(juce::productPreferenceDomains()); // the first run fills both domains
    using DarkMode = juce::WMKUserPrefs::DarkMode;
    bool on = false;
    auto setCall = [&] {
        on = !on;
        prefs.mDarkMode.set(on ? DarkMode::On : DarkMode::Off);
    };
    setCall();
    std::string const bytes = config.domainText(kMakerDomain).value_or("");

    std::string const target = config.folder() + "/Quillfern/reference.json";
    std::string const temporary = target + ".tmp";
    auto referenceCall = [&] {
        int const fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchsupport::keep(write(fd, bytes.data(), bytes.size()));
        close(fd);
        std::rename(temporary.c_str(), target.c_str());
    };

    for (auto _ : state)
        setCall();
    constexpr int calls = 100;
    double const setNs = benchsupport::nanosecondsPerCall(setCall, calls, 3);
    double const renameNs = benchsupport::nanosecondsPerCall(referenceCall, calls, 3);
    state.counters["us_per_set"] = setNs * 1e-3;
    state.counters["us_per_write_rename"] = renameNs * 1e-3;
    state.counters["vs_write_rename"] = setNs / renameNs;
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

} // namespace

BENCHMARK(BM_preferenceSet)->Unit(benchmark::kMicrosecond);

} // namespace preference_bench
