/*
 * Checks how raw MIDI bytes become an event with a kind, a number, a value from 0 to 1 and a
 * sample position inside the block. One table covers the kinds of message, the other the clamping
 * of positions.
 */
#include "plugin/processor/MidiDecoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace midi_decoding_test {

namespace
{
struct DecodeCase
{
    char const* name;
    std::vector<uint8_t> bytes;
    MidiMessageType type;
    int32_t number;
    float value;
    bool noteOn;
    // Separates real note messages from polyphonic aftertouch, which also decodes as kind `note`
    // but leaves this false.
    bool noteOnOrOff;
};
} // namespace

TEST(MidiDecoding, DecodesEachKindOfMessage)
{
    // Seven-bit values are divided by 127. Pitch bend joins two such bytes, low one first: {0, 64}
    // is 64 * 128 + 0 = 8192, divided by 16383. It has no number of its own and reports -1.
    DecodeCase const cases[] = {
        {"note off", {0x80, 60, 64}, MidiMessageType::note, 60, 64.0f / 127.0f, false, true},
        {"note on", {0x90, 61, 127}, MidiMessageType::note, 61, 1.0f, true, true},
        {"note on at velocity 0", {0x90, 62, 0}, MidiMessageType::note, 62, 0.0f, false, true},
        {"polyphonic aftertouch", {0xA0, 63, 10}, MidiMessageType::note, 63, 10.0f / 127.0f, false, false},
        {"control change", {0xB0, 7, 127}, MidiMessageType::controlChange, 7, 1.0f, false, false},
        {"control change on channel 16", {0xBF, 7, 0}, MidiMessageType::controlChange, 7, 0.0f, false, false},
        {"pitch bend centre", {0xE0, 0, 64}, MidiMessageType::pitchBend, -1, 8192.0f / 16383.0f, false, false},
        {"pitch bend top", {0xE5, 127, 127}, MidiMessageType::pitchBend, -1, 1.0f, false, false},
        {"pitch bend bottom", {0xE0, 0, 0}, MidiMessageType::pitchBend, -1, 0.0f, false, false},
        {"program change", {0xC0, 5}, MidiMessageType::other, 0, 0.0f, false, false},
        {"channel pressure", {0xD0, 90}, MidiMessageType::other, 0, 0.0f, false, false},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, MidiMessageType::other, 0, 0.0f, false, false},
    };
    for (auto const& c : cases)
    {
        auto const e = decodeMidiEvent(c.bytes.data(), static_cast<int>(c.bytes.size()), 10, 64);
        EXPECT_EQ(e.type, c.type) << c.name;
        EXPECT_EQ(e.number, c.number) << c.name;
        EXPECT_FLOAT_EQ(e.value, c.value) << c.name;
        EXPECT_EQ(e.noteOn, c.noteOn) << c.name;
        EXPECT_EQ(e.noteOnOrOff, c.noteOnOrOff) << c.name;
        EXPECT_EQ(e.samplePosition, 10) << c.name;
    }
}

TEST(MidiDecoding, PositionsAreClampedIntoTheBlock)
{
    uint8_t const cc[] = {0xB0, 1, 1};
    struct Case
    {
        int position, numSamples, expected;
    };
    // The last valid position is numSamples - 1, so 64 in a block of 64 becomes 63. An empty block
    // gives 0, not -1.
    for (auto const& c : {Case{-5, 64, 0}, Case{63, 64, 63}, Case{64, 64, 63}, Case{1000, 512, 511}, Case{7, 0, 0}})
        EXPECT_EQ(decodeMidiEvent(cc, 3, c.position, c.numSamples).samplePosition, c.expected)
            << c.position << " in " << c.numSamples;
}

} // namespace midi_decoding_test
