#include "tests/host/HostedPlugin.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// What a host reads from the LV2 bundle's description before it loads the
// plug-in, read with lilv as the hosts do.

namespace bundle_metadata_test {

namespace
{
class Lv2Description : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The LV2 core description (lv2-dev) names the plug-in classes, as on a host's path.
        auto const path = builtLv2Bundle().getParentDirectory().getFullPathName() + ":/usr/lib/lv2/core.lv2/..";
        setenv("LV2_PATH", path.toRawUTF8(), 1);
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, VARN_TEST_LV2_URI);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { lilv_world_free(world); }

    std::string text(LilvNode* node)
    {
        std::string const result = node ? lilv_node_as_string(node) : "";
        lilv_node_free(node);
        return result;
    }

    LilvWorld* world = nullptr;
    LilvPlugin const* plugin = nullptr;
};
} // namespace

TEST_F(Lv2Description, NamesTheMakerAndTheDistortionClass)
{
    EXPECT_EQ(text(lilv_plugin_get_name(plugin)), "Varn");
    EXPECT_EQ(text(lilv_plugin_get_author_name(plugin)), "Quillfern");
    EXPECT_EQ(text(lilv_plugin_get_author_email(plugin)), "mailto:varn@example.com");
    EXPECT_EQ(text(lilv_plugin_get_author_homepage(plugin)), "https://www.example.com/varn");
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), LV2_CORE__DistortionPlugin);
}

TEST_F(Lv2Description, ListsNoPresetWithoutAName)
{
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    EXPECT_EQ(lilv_nodes_size(presets), 0u);
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
}

// A host that counts a MIDI input on an effect leaves the second audio input
// of a mono track silent; the LV2 has two audio inputs and no MIDI input.
TEST_F(Lv2Description, HasTwoAudioInputsAndNoMidiInput)
{
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* midiEvent = lilv_new_uri(world, LV2_MIDI__MidiEvent);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, input, audio, nullptr), 2u);
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
    {
        LilvPort const* port = lilv_plugin_get_port_by_index(plugin, i);
        EXPECT_FALSE(lilv_port_is_a(plugin, port, input) && lilv_port_supports_event(plugin, port, midiEvent))
            << "port " << i << " takes MIDI";
    }
    lilv_node_free(midiEvent);
    lilv_node_free(audio);
    lilv_node_free(input);
}

} // namespace bundle_metadata_test
