// The data files compiled into the plug-in: each found by its resource name
// with the committed bytes, in the listed order, and nothing found for the
// names that are not resource names.

#include "tests/support/SourceTreeFiles.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace embedded_resources_test {

namespace
{

// One row ties the name the lookup takes to everything it must lead to. The committed path is
// relative to the source tree, and data is the compiled-in array itself, so a lookup can be
// checked by address as well as by content.
struct Resource
{
    const char* name;
    const char* originalFile;
    const char* committed;
    const char* data;
};

// Row order is part of the check: row i is compared with entry i of the generated lists. A new
// resource needs a row here at the matching position, and the count of 4 in the test raised with
// it.
const Resource kResources[] = {
    {"WMDrawing_json_gz", "WMDrawing.json.gz", "resources/WMDrawing.json.gz", BinaryData::WMDrawing_json_gz},
    {"QvlNumbersCompressed_ttf", "QvlNumbersCompressed.ttf", "resources/fonts/QvlNumbersCompressed.ttf",
     BinaryData::QvlNumbersCompressed_ttf},
    {"PluginSymbols_otf", "PluginSymbols.otf", "resources/fonts/PluginSymbols.otf", BinaryData::PluginSymbols_otf},
    {"CustomEmbedFont_ttf", "CustomEmbedFont.ttf", "resources/fonts/CustomEmbedFont.ttf",
     BinaryData::CustomEmbedFont_ttf},
};

} // namespace

TEST(EmbeddedResources, EachNameFindsTheCommittedBytesInTheListedOrder)
{
    // Fatal on purpose, since the loop below indexes the generated lists and this table up to 4.
    ASSERT_EQ(BinaryData::namedResourceListSize, 4);
    for (int i = 0; i < 4; ++i)
    {
        auto const& resource = kResources[i];
        SCOPED_TRACE(resource.name);
        EXPECT_STREQ(BinaryData::namedResourceList[i], resource.name);
        EXPECT_STREQ(BinaryData::originalFilenames[i], resource.originalFile);

        // Starts at -1, a size no lookup can rightly give, so a call that leaves it unset shows
        // up.
        int size = -1;
        const char* bytes = BinaryData::getNamedResource(resource.name, size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes, resource.data);
        auto const committed = wholeFile(sourceTreePath(resource.committed));
        // Must stop the test on a mismatch, because memcmp reads committed.size() bytes from both
        // sides and would run past a shorter array.
        ASSERT_EQ(size, static_cast<int>(committed.size()));
        EXPECT_EQ(std::memcmp(bytes, committed.data(), committed.size()), 0);
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(resource.name), resource.originalFile);
    }
}

TEST(EmbeddedResources, TheDescriptionInflatesToAJsonObject)
{
    int size = 0;
    const char* bytes = BinaryData::getNamedResource("WMDrawing_json_gz", size);
    ASSERT_NE(bytes, nullptr);
    auto const document = juce::WMDrawingJSON::parseGzippedJson(bytes, static_cast<std::size_t>(size));
    EXPECT_TRUE(document.is_object());
}

TEST(EmbeddedResources, NamesThatAreNotResourceNamesFindNothing)
{
    // In turn the original file name, an empty name, a null pointer and a name in the wrong case:
    // the match is exact and case-sensitive, and null is a permitted argument.
    for (const char* name : {"WMDrawing.json.gz", "", static_cast<const char*>(nullptr), "wmdrawing_json_gz"})
    {
        SCOPED_TRACE(name == nullptr ? "null" : name);
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr);
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("Unknown_otf"), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("PluginSymbols.otf"), nullptr);
}

} // namespace embedded_resources_test
