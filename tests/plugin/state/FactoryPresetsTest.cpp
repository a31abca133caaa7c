/*
 * Holds the shipped preset file to the parameter table, then loads the same file through the
 * preset store and expects an unmodified start on the default preset. The second test relies on
 * what the first establishes: the first entry equals the definitions' defaults. A separate table
 * test fixes the folder in which each plug-in format looks for its resources.
 */
#include "plugin/state/BundleResources.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "definitions/ProductTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace factory_presets_test {

namespace
{

juce::File sourceResources()
{
    return juce::File(VARN_RESOURCES_DIR);
}

TEST(FactoryPresets, EveryValueIsInRangeAndTheFirstEntryIsTheDefault)
{
    auto const document = PresetFileFormat::parse(PresetFileFormat::readText(sourceResources().getChildFile("WMPresets.json")));
    auto const& product = document.at("VN3X");
    EXPECT_EQ(product.at("favorite"), defaultPresetUuid);

    std::set<std::string> uuids;
    // Stays true for one preset in the whole document, not one per section, because it is cleared
    // in the inner loop.
    bool first = true;
    for (auto const& section : product.at("sections"))
    {
        ASSERT_TRUE(section.at("section").is_string());
        for (auto const& preset : section.at("presets"))
        {
            auto const uuid = preset.at("uuid").get<std::string>();
            SCOPED_TRACE(preset.at("name").get<std::string>());
            EXPECT_TRUE(uuids.insert(uuid).second) << "uuids are unique";
            for (unsigned i = 0; i < 48; ++i)
            {
                auto const& definition = parameterDefinitions[i];
                // Keys are the decimal index as text and values are plain units, not normalised. A
                // missing key makes at() throw, so a preset has to list all 48.
                float const value = preset.at("values").at(std::to_string(i)).get<float>();
                EXPECT_GE(value, definition.minValue) << i;
                EXPECT_LE(value, definition.maxValue) << i;
                if (first)
                {
                    EXPECT_EQ(value, definition.defaultValue) << i;
                }
            }
            if (first)
            {
                EXPECT_EQ(uuid, defaultPresetUuid);
            }
            first = false;
        }
    }
    EXPECT_GE(product.at("sections").size(), 3u);
}

TEST(FactoryPresets, TheStoreLoadsThemFromTheBundleAndStartsOnTheDefault)
{
    // Declared first so that it is destroyed last, after the store and the owner.
    ScopedHome home;
    TestOwner owner;
    auto store = std::make_shared<WMKPresetController>(owner, sourceResources());
    // Connected before loading, because loading also selects the favourite preset.
    connectPresetStore(owner, owner.parameterManager, store);
    store->initialisePresetFiles();

    ASSERT_GT(store->getPresets().size(), 10u);
    EXPECT_EQ(store->getFavouritePreset(), 0u);
    EXPECT_EQ(store->getPresets()[0].uuid, store->getLastPresetUuid());
    EXPECT_FALSE(store->isPresetModified()) << "the default preset equals the definitions' defaults";
}

struct BundleCase
{
    juce::AudioProcessor::WrapperType format;
    char const* binary;
    char const* folder;
};

TEST(BundleResources, EachFormatKeepsItsResourcesWhereItsBundleLayoutSays)
{
    BundleCase const cases[] = {
        {juce::AudioProcessor::wrapperType_VST3, "/p/Varn.vst3/Contents/x86_64-linux/Varn.so", "/p/Varn.vst3/Contents/Resources"},
        {juce::AudioProcessor::wrapperType_LV2, "/p/Varn.lv2/Varn.so", "/p/Varn.lv2"},
        {juce::AudioProcessor::wrapperType_Standalone, "/opt/varn/bin/Varn", "/opt/varn/bin"},
    };
    // For VST3 the expected folder is two levels above the binary plus Resources; for the other
    // two it is the binary's own folder.
    for (auto const& c : cases)
        EXPECT_EQ(BundleResources::resourcesFolder(juce::File(c.binary), c.format).getFullPathName(), c.folder);

    // Outside a plug-in (these tests) the running executable's folder serves.
    EXPECT_EQ(BundleResources::resourcesFolder(),
              juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
}

} // namespace

} // namespace factory_presets_test
