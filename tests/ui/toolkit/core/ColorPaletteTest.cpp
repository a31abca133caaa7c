/*
 * Checks a colour palette that is built from id and colour pairs in any order, keeps them sorted
 * by signed id and answers lookups with an optional colour. The set of ids is fixed at
 * construction: store() can only replace the colour of an id already there. The last test relies
 * on that, reading one entry on a second thread while the first keeps overwriting it.
 */
#include "ui/toolkit/core/WMKColorPalette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace color_palette_test {

namespace
{
using Entries = std::vector<std::pair<std::int32_t, std::uint32_t>>;

constexpr std::uint32_t c0 = 0xff102030;
constexpr std::uint32_t c3 = 0x80405060;
// A stored colour of zero must still be found, so lookup cannot use 0 to mean absent.
constexpr std::uint32_t c5 = 0x00000000;

/** Built out of order, as a widget's colours arrive one by one. */
Entries const unordered{{5, c5}, {0, c0}, {3, c3}};
} // namespace

TEST(ColorPalette, ListsEntriesInAscendingIdOrderWithTheirOwnColours)
{
    juce::WMKColorPalette const palette(unordered);
    EXPECT_EQ(palette.entries(), (Entries{{0, c0}, {3, c3}, {5, c5}}));

    // The negative id has to come first; compared as unsigned, -7 would sort last.
    juce::WMKColorPalette const theme({{0x1000201, 0xff000001}, {0x3000005, 0xff000002}, {-7, 0xff000003}, {0x300000b, 0xff000004}});
    EXPECT_EQ(theme.entries(), (Entries{{-7, 0xff000003}, {0x1000201, 0xff000001}, {0x3000005, 0xff000002}, {0x300000b, 0xff000004}}));
}

struct LookupCase
{
    std::int32_t id;
    std::optional<std::uint32_t> colour;
};

class ColorPaletteLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(ColorPaletteLookup, FindsStoredIdsOnly)
{
    juce::WMKColorPalette const palette(unordered);
    EXPECT_EQ(palette.find(GetParam().id), GetParam().colour);
}

// The ids 6 and 0x3000001 lie past the largest stored id, where the lower bound is the end and
// there is no entry to compare.
INSTANTIATE_TEST_SUITE_P(Ids, ColorPaletteLookup,
                         testing::Values(LookupCase{0, c0}, LookupCase{3, c3}, LookupCase{5, c5},
                                         // Between stored ids the lower bound lands on the next larger id.
                                         LookupCase{1, std::nullopt}, LookupCase{4, std::nullopt},
                                         LookupCase{-1, std::nullopt}, LookupCase{6, std::nullopt},
                                         LookupCase{0x3000001, std::nullopt}));

TEST(ColorPalette, StoreChangesAStoredColourInPlaceAndNeverAddsAnId)
{
    juce::WMKColorPalette palette(unordered);
    EXPECT_TRUE(palette.store(3, 0xffabcdef));
    EXPECT_FALSE(palette.store(4, 0xff000000));
    EXPECT_EQ(palette.entries(), (Entries{{0, c0}, {3, 0xffabcdef}, {5, c5}}));
    // The refused store must leave no trace that a later lookup could find.
    EXPECT_FALSE(palette.find(4).has_value());
}

TEST(ColorPalette, AReaderOnAnotherThreadSeesOnlyWholeColours)
{
    // The two colours differ in each of the three low bytes, so a value mixed from both, such as
    // 0xfff00f0f, equals neither.
    constexpr std::uint32_t light = 0xfff0f0f0;
    constexpr std::uint32_t dark = 0xff0f0f0f;
    juce::WMKColorPalette palette({{0x3000001, light}, {0x3000002, light}});
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load())
        {
            auto const colour = palette.find(0x3000002);
            // A failed ASSERT returns from the lambda only, which ends the reader; the writer
            // still finishes its loop and joins it.
            ASSERT_TRUE(colour.has_value());
            ASSERT_TRUE(*colour == light || *colour == dark) << std::hex << *colour;
        }
    });
    // Starts with dark over the initial light, so each store really changes the value.
    for (int i = 0; i < 20000; ++i)
        palette.store(0x3000002, (i & 1) != 0 ? light : dark);
    done.store(true);
    reader.join();
}

} // namespace color_palette_test
