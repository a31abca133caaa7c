/*
 * Turns raw MIDI bytes into the plain event that MIDI learn works on, and JUCE frame rates into
 * numeric codes for the DSP. Neither function keeps state between calls.
 */
#include "plugin/processor/MidiDecoding.h"

#include <algorithm>

namespace
{
float clamp01(float x) noexcept
{
    // Negated so that NaN also becomes 0.
    if (!(x > 0.0f))
        return 0.0f;
    return std::min(x, 1.0f);
}
} // namespace

DecodedMidiEvent decodeMidiEvent(uint8_t const* data, int numBytes, int samplePosition, int numSamples) noexcept
{
    DecodedMidiEvent e;
    // An empty block counts as one sample, which keeps the upper bound at 0 instead of -1.
    e.samplePosition = std::clamp(samplePosition, 0, std::max(numSamples, 1) - 1);
    if (numBytes < 1)
        return e;
    uint8_t const status = data[0] & 0xF0;
    // Data bytes missing from a short message count as 0 and are not read.
    int const d1 = numBytes > 1 ? data[1] : 0;
    int const d2 = numBytes > 2 ? data[2] : 0;
    float const scaled = clamp01(static_cast<float>(d2) / 127.0f);
    switch (status)
    {
    case 0x80:
        e = {e.samplePosition, MidiMessageType::note, d1, scaled, false, true};
        break;
    case 0x90:
        e = {e.samplePosition, MidiMessageType::note, d1, scaled, d2 > 0, true};
        break;
    // Key pressure shares the note type but sets neither flag, so it can be told from a note-on or
    // note-off.
    case 0xA0:
        e = {e.samplePosition, MidiMessageType::note, d1, scaled, false, false};
        break;
    case 0xB0:
        e = {e.samplePosition, MidiMessageType::controlChange, d1, scaled, false, false};
        break;
    case 0xE0:
        // The low seven bits come first: data bytes 0 and 64 give 8192 / 16383, about 0.5.
        e = {e.samplePosition, MidiMessageType::pitchBend, -1,
             clamp01(static_cast<float>(d2 * 128 + d1) / 16383.0f), false, false};
        break;
    default:
        break;
    }
    return e;
}

int32_t frameRateCode(juce::AudioPlayHead::FrameRate rate) noexcept
{
    bool const pull = rate.isPullDown();
    bool const drop = rate.isDrop();
    // The base rate is the nominal one: 29.97 drop is 30 with pull-down and drop, hence 5.
    switch (rate.getBaseRate())
    {
    case 24: return pull ? 1 : 2;
    case 25: return 3;
    case 30: return pull ? (drop ? 5 : 4) : (drop ? 7 : 6);
    case 48: return pull ? 8 : 9;
    case 50: return 10;
    case 60: return pull ? (drop ? 12 : 11) : (drop ? 14 : 13);
    case 100: return 15;
    case 120: return pull ? (drop ? 17 : 16) : (drop ? 19 : 18);
    default: return 0;
    }
}
