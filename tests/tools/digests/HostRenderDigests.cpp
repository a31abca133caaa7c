// Prints digests of renders through the built VST3 and LV2, loaded with JUCE's
// hosting, at the default preset and with "HQ Mode" on, a line each:
//     <format> <setting> <block> 0x<digest>
// The plug-ins run the kernel set this processor chooses. The instance renders
// offline, so designs are waited for, and "HQ Mode" is set before the first
// block, so the engine is built before any sound: the output does not depend
// on thread timing, and two runs on one machine, compared with diff, show
// whether a change moved a bit.

#include "tests/host/HostedPlugin.h"
#include "tests/product/chain/ChainDigestCases.h"
#include "tests/support/BitDigest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr double kRate = 48000.0;

/** Two seconds of the chain cases' signal through a fresh instance; false when it cannot be loaded. */
bool renderDigest(HostedFormat format, bool hq, int block, uint64_t& digest)
{
    juce::String error;
    auto hosted = loadBuiltPlugin(format, kRate, block, error);
    if (hosted.instance == nullptr)
    {
        std::fprintf(stderr, "%s: %s\n", formatName(format).c_str(), error.toRawUTF8());
        return false;
    }
    auto& plugin = *hosted.instance;
    if (auto* p = hostedParameter(plugin, format, 43))
        p->setValue(hq ? 1.0f : 0.0f);
    plugin.setNonRealtime(true);
    plugin.setPlayConfigDetails(2, 2, kRate, block);
    plugin.prepareToPlay(kRate, block);

    auto const length = static_cast<int>(2.0 * kRate);
    uint32_t noise[2] = {1u, 2u};
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    digest = bitdigest::kStart;
    for (int offset = 0; offset < length; offset += block)
    {
        int const n = std::min(block, length - offset);
        buffer.setSize(2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i,
                                 chain_digest_cases::inputSample(static_cast<uint32_t>(c),
                                                                 static_cast<uint32_t>(offset + i), noise[c]));
        plugin.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                digest = bitdigest::fnv1a(digest, buffer.getSample(c, i));
    }
    plugin.releaseResources();
    return true;
}

} // namespace

int main()
{
    // The plug-in keeps its settings in the user's folders: give it a HOME of its own.
    char home[] = "/tmp/host-render-digests-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return EXIT_FAILURE;
    setenv("HOME", home, 1);
    juce::ScopedJuceInitialiser_GUI juce;
    int failures = 0;
    for (HostedFormat format : {HostedFormat::vst3, HostedFormat::lv2})
        for (bool hq : {false, true})
            for (int block : {64, 512})
            {
                uint64_t digest = 0;
                if (!renderDigest(format, hq, block, digest))
                {
                    ++failures;
                    continue;
                }
                std::printf("%s %s %d 0x%016llx\n", formatName(format).c_str(), hq ? "hq" : "default", block,
                            static_cast<unsigned long long>(digest));
                std::fflush(stdout);
            }
    juce::File(home).deleteRecursively();
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
