#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

/**
    The product's channel-layout table (25 layouts, index 0 mono to 24 9.1.6)
    and the processor's default buses (constant data; any thread).
*/

/** The channel set of table entry index; an empty set for any index outside 0..24. */
juce::AudioChannelSet layoutIndexToChannelSet(int index);

/** The first table index whose channel set equals set, or -1. */
int channelSetToLayoutIndex(juce::AudioChannelSet const& set);

/**
    Of mono→mono, mono→stereo and stereo→stereo, the pair {input index, output
    index} with the most channels: {1, 1}. Throws std::out_of_range
    ("map::at:  key not found") when a layout has no channel count.
*/
std::pair<int, int> defaultBusLayout();
