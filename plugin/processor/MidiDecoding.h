#pragma once

#include "plugin/MidiMapTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** One MIDI message as MIDI learn sees it (audio thread; a plain value). */
struct DecodedMidiEvent
{
    /** Clamped into the block. */
    int32_t samplePosition = 0;
    MidiMessageType type = MidiMessageType::other;
    /** Controller or note number; -1 for pitch bend; 0 for other messages. */
    int32_t number = 0;
    /** Scaled to 0..1. */
    float value = 0.0f;
    /** A note-on with a velocity above 0. */
    bool noteOn = false;
    /** A note-on or note-off, including a note-on with velocity 0. */
    bool noteOnOrOff = false;
};

/**
    Decodes a message in place from its bytes, without copying it. The MIDI
    channel is ignored, so a binding answers on every channel; the position
    is clamped to [0, max(numSamples, 1) - 1].
*/
DecodedMidiEvent decodeMidiEvent(uint8_t const* data, int numBytes, int samplePosition, int numSamples) noexcept;

/** The frame-rate code passed to the DSP: 0 for any rate not in the table. */
int32_t frameRateCode(juce::AudioPlayHead::FrameRate rate) noexcept;
