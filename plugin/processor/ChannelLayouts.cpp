/*
 * Translates between the product's layout indices and JUCE channel sets, and picks the default bus
 * pair. One constant table, built on first use, serves both directions, so a set's position in it
 * is its index. The processor uses these lookups to set up its default buses and to judge the
 * layouts a host proposes.
 */
#include "plugin/processor/ChannelLayouts.h"

#include "definitions/ProductTables.h"
#include "dsp/core/QVLCheckedLookup.h"

#include <array>
#include <initializer_list>

namespace
{
using CT = juce::AudioChannelSet::ChannelType;

juce::AudioChannelSet channels(std::initializer_list<CT> types)
{
    juce::AudioChannelSet set;
    for (auto t : types)
        set.addChannel(t);
    return set;
}

// Takes the set by value, so the base layout stays unchanged and can be extended again.
juce::AudioChannelSet extended(juce::AudioChannelSet set, std::initializer_list<CT> more)
{
    for (auto t : more)
        set.addChannel(t);
    return set;
}

std::array<juce::AudioChannelSet, 25> const& layoutTable()
{
    // Initialised once even when several threads call first, and only read afterwards. Reordering
    // the entries would change the indices that the lookups return and that defaultBusLayout's
    // candidates refer to.
    static auto const table = [] {
        using C = juce::AudioChannelSet;
        auto const s51 = channels({C::left, C::right, C::centre, C::LFE, C::leftSurround, C::rightSurround});
        auto const s60 = channels({C::left, C::right, C::centre, C::leftSurround, C::rightSurround, C::centreSurround});
        // The side and rear surrounds are other channel types than the plain surrounds of s51, so
        // the 7.x sets cannot be built by extending it.
        auto const s70 = channels({C::left, C::right, C::centre, C::leftSurroundSide, C::rightSurroundSide,
                                   C::leftSurroundRear, C::rightSurroundRear});
        auto const s70sdds = channels({C::left, C::right, C::centre, C::leftSurround, C::rightSurround,
                                       C::leftCentre, C::rightCentre});
        std::initializer_list<CT> const topSides{C::topSideLeft, C::topSideRight};
        std::initializer_list<CT> const topFourCorners{C::topFrontLeft, C::topFrontRight, C::topRearLeft,
                                                       C::topRearRight};
        auto const s704 = extended(s70, topFourCorners);
        auto const s71 = extended(s70, {C::LFE});
        // Seven channels, the LFE and four top corners make 12.
        auto const s714 = extended(s71, topFourCorners);
        auto const s904 = extended(s704, {C::wideLeft, C::wideRight});
        auto const s906 = extended(s904, topSides);
        return std::array<juce::AudioChannelSet, 25>{
            channels({C::centre}),
            channels({C::left, C::right}),
            channels({C::left, C::right, C::centre}),
            channels({C::left, C::right, C::centre, C::centreSurround}),
            channels({C::left, C::right, C::leftSurround, C::rightSurround}),
            channels({C::left, C::right, C::centre, C::leftSurround, C::rightSurround}),
            s51,
            extended(s51, topSides),
            extended(s51, topFourCorners),
            s60,
            extended(s60, {C::LFE}),
            s70,
            s70sdds,
            extended(s70, topSides),
            s704,
            extended(s704, topSides),
            s71,
            extended(s70sdds, {C::LFE}),
            extended(s71, topSides),
            s714,
            extended(s714, topSides),
            s904,
            s906,
            extended(s904, {C::LFE}),
            extended(s906, {C::LFE}),
        };
    }();
    return table;
}
} // namespace

juce::AudioChannelSet layoutIndexToChannelSet(int index)
{
    auto const& table = layoutTable();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return juce::AudioChannelSet::disabled();
    return table[static_cast<size_t>(index)];
}

int channelSetToLayoutIndex(juce::AudioChannelSet const& set)
{
    auto const& table = layoutTable();
    // Compares channel types, not channel counts. No entry is empty, so a disabled bus gives -1.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == set)
            return static_cast<int>(i);
    return -1;
}

std::pair<int, int> defaultBusLayout()
{
    // The same three pairs that isBusesLayoutSupported accepts; keep both in step, or the default
    // may be a layout the processor refuses.
    constexpr std::pair<int, int> candidates[] = {{0, 0}, {0, 1}, {1, 1}};
    auto total = [](std::pair<int, int> p) {
        return checkedAt(channelCountByLayout, p.first) + checkedAt(channelCountByLayout, p.second);
    };
    // This start pair goes through total as well, so the count table needs an entry for -1.
    std::pair<int, int> best{-1, -1};
    // A strict comparison keeps the earlier pair on a tie. With 1 and 2 channels the totals are 2,
    // 3 and 4, so {1, 1} wins.
    for (auto candidate : candidates)
        if (total(candidate) > total(best))
            best = candidate;
    return best;
}
