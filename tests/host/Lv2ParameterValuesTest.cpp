#include "tests/host/HostEnvironment.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/LilvPeer.h"

// The LV2 headers on the include path are JUCE's copies, which GCC would warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// What a host that shows its own controls for the LV2 reads: the plug-in
// tells its parameter values on its notify port after it is instantiated and
// after its state is restored, and answers a host's patch:Get.

namespace lv2_parameter_values_test {

namespace
{
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr int kParameters = 48;

/** A raw LV2 host of the built bundle that speaks patch messages on the plug-in's atom ports. */
class PatchHost
{
public:
    PatchHost()
    {
        setenv("LV2_PATH", builtLv2Bundle().getParentDirectory().getFullPathName().toRawUTF8(), 1);
        peer = std::make_unique<testsupport::LilvPeer>(VARN_TEST_LV2_URI, kRate, kBlock);
        map = LV2_URID_Map{peer.get(), [](LV2_URID_Map_Handle h, char const* uri) {
                               return static_cast<testsupport::LilvPeer*>(h)->map(uri);
                           }};
        lv2_atom_forge_init(&forge, &map);
    }

    LV2_URID parameter(int index) { return peer->map((std::string(VARN_TEST_LV2_URI) + ":p" + std::to_string(index)).c_str()); }

    /** Runs one block and returns the patch:Set values the plug-in sent, by property. */
    std::map<LV2_URID, float> run()
    {
        peer->run(kBlock);
        std::map<LV2_URID, float> values;
        auto const& sequence = peer->received();
        for (auto const* event = lv2_atom_sequence_begin(&sequence.body);
             !lv2_atom_sequence_is_end(&sequence.body, sequence.atom.size, event); event = lv2_atom_sequence_next(event))
        {
            if (event->body.type != peer->map(LV2_ATOM__Object))
                continue;
            auto const* object = reinterpret_cast<LV2_Atom_Object const*>(&event->body);
            if (object->body.otype != peer->map(LV2_PATCH__Set))
                continue;
            LV2_Atom const* property = nullptr;
            LV2_Atom const* value = nullptr;
            lv2_atom_object_get(object, peer->map(LV2_PATCH__property), &property, peer->map(LV2_PATCH__value), &value, 0);
            if (property && value && value->type == peer->map(LV2_ATOM__Float))
                values[reinterpret_cast<LV2_Atom_URID const*>(property)->body] = reinterpret_cast<LV2_Atom_Float const*>(value)->body;
        }
        return values;
    }

    /** Queues a patch:Get, about one property or (property 0) about all. */
    void get(LV2_URID property)
    {
        startMessage(LV2_PATCH__Get);
        if (property != 0)
        {
            lv2_atom_forge_key(&forge, peer->map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, property);
        }
        sendMessage();
    }

    /** Queues a patch:Set of one parameter. */
    void set(LV2_URID property, float value)
    {
        startMessage(LV2_PATCH__Set);
        lv2_atom_forge_key(&forge, peer->map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, property);
        lv2_atom_forge_key(&forge, peer->map(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, value);
        sendMessage();
    }

    testsupport::LilvPeer& plugin() { return *peer; }

private:
    void startMessage(char const* type)
    {
        message.fill(0);
        lv2_atom_forge_set_buffer(&forge, message.data(), message.size());
        lv2_atom_forge_object(&forge, &frame, 0, peer->map(type));
    }

    void sendMessage()
    {
        lv2_atom_forge_pop(&forge, &frame);
        peer->send(*reinterpret_cast<LV2_Atom const*>(message.data()));
    }

    std::unique_ptr<testsupport::LilvPeer> peer;
    LV2_URID_Map map{};
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame frame{};
    alignas(8) std::array<uint8_t, 256> message{};
};
} // namespace

TEST(Lv2ParameterValues, AreToldAfterInstantiationAndOnRequest)
{
    PatchHost host;
    auto const first = host.run();
    ASSERT_EQ(first.size(), static_cast<size_t>(kParameters)) << "every value is told once the plug-in runs";
    EXPECT_FLOAT_EQ(first.at(host.parameter(0)), 1.0f) << "\"Master On/Off\" starts on";
    EXPECT_FLOAT_EQ(first.at(host.parameter(1)), 0.5f) << "\"Drive\" starts in the middle";

    EXPECT_TRUE(host.run().empty()) << "nothing changed, nothing is told";

    host.set(host.parameter(1), 0.75f);
    EXPECT_TRUE(host.run().empty()) << "a value the host set is not echoed";

    host.get(0);
    auto const all = host.run();
    ASSERT_EQ(all.size(), static_cast<size_t>(kParameters));
    EXPECT_FLOAT_EQ(all.at(host.parameter(1)), 0.75f);

    host.get(host.parameter(1));
    auto const one = host.run();
    ASSERT_EQ(one.size(), 1u) << "a patch:Get about one property is answered with that one";
    EXPECT_FLOAT_EQ(one.at(host.parameter(1)), 0.75f);
}

TEST(Lv2ParameterValues, AreToldAfterAStateRestore)
{
    PatchHost host;
    host.run();
    host.set(host.parameter(1), 0.8f);
    host.set(host.parameter(2), 0.1f);
    host.run();
    host.plugin().saveState();

    host.set(host.parameter(1), 0.2f);
    host.run();
    host.plugin().restoreState();
    auto const told = host.run();
    ASSERT_EQ(told.size(), static_cast<size_t>(kParameters));
    EXPECT_FLOAT_EQ(told.at(host.parameter(1)), 0.8f);
    EXPECT_FLOAT_EQ(told.at(host.parameter(2)), 0.1f);
}

// JUCE's own LV2 hosting listens on the notify port: its parameters follow a
// restored state without being told anything else.
TEST(Lv2ParameterValues, AHostListeningOnTheNotifyPortSeesARestoredState)
{
    auto const drive = [](juce::AudioPluginInstance& instance) -> juce::AudioProcessorParameter& {
        for (auto* p : instance.getParameters())
            if (auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*>(p); h && h->getParameterID().endsWith(":p1"))
                return *p;
        throw std::runtime_error("no \"Drive\"");
    };
    auto const renderBlock = [](juce::AudioPluginInstance& instance) {
        juce::AudioBuffer<float> buffer(2, static_cast<int>(kBlock));
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock(buffer, midi);
    };
    juce::String error;
    auto source = loadBuiltPlugin(HostedFormat::lv2, kRate, kBlock, error);
    ASSERT_NE(source.instance, nullptr) << error;
    source.instance->prepareToPlay(kRate, kBlock);
    drive(*source.instance).setValueNotifyingHost(0.9f);
    renderBlock(*source.instance);
    juce::MemoryBlock state;
    source.instance->getStateInformation(state);

    auto restored = loadBuiltPlugin(HostedFormat::lv2, kRate, kBlock, error);
    ASSERT_NE(restored.instance, nullptr) << error;
    restored.instance->prepareToPlay(kRate, kBlock);
    renderBlock(*restored.instance);
    EXPECT_FLOAT_EQ(drive(*restored.instance).getValue(), 0.5f);
    restored.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    renderBlock(*restored.instance);
    EXPECT_FLOAT_EQ(drive(*restored.instance).getValue(), 0.9f);
}

// A host activates an instance again before it plays again (Ardour does so
// before every export): the render then repeats the first one bit for bit,
// however long the instance ran in between. The tape keeps moving through
// silence, so without the reset each pause length gave its own render.
TEST(Lv2Activation, RepeatsTheFirstRenderWhateverRanBefore)
{
    PatchHost host;
    host.set(host.parameter(1), 0.8f);
    auto const render = [&host] {
        std::vector<float> bits;
        for (uint32_t block = 0; block < 40; ++block)
        {
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                {
                    uint32_t const n = block * kBlock + i;
                    // A click every 2000 samples, the right channel at half the level.
                    host.plugin().inputs()[c][i] = n % 2000 == 100 ? (c == 0 ? 0.5f : 0.25f) : 0.0f;
                }
            host.run();
            for (uint32_t c = 0; c < 2; ++c)
                bits.insert(bits.end(), host.plugin().outputs()[c].begin(), host.plugin().outputs()[c].begin() + kBlock);
        }
        return bits;
    };
    auto const pause = [&host](uint32_t blocks) {
        for (auto& channel : host.plugin().inputs())
            std::fill(channel.begin(), channel.end(), 0.0f);
        for (uint32_t block = 0; block < blocks; ++block)
            host.run();
    };
    auto const first = render();
    for (uint32_t blocks : {0u, 7u, 61u})
    {
        SCOPED_TRACE(testing::Message() << blocks << " blocks of silence before the activation");
        pause(blocks);
        host.plugin().reactivate();
        auto const again = render();
        auto const at = std::mismatch(first.begin(), first.end(), again.begin()).first - first.begin();
        EXPECT_EQ(at, static_cast<long>(first.size())) << "first difference at " << at;
    }
}

} // namespace lv2_parameter_values_test
