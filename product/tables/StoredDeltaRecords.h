#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The delta records held in the plug-in: the hiss curves of the ten tape-mode
// models and the magnitude responses of the ten tape machines and four tube
// voicings (any thread; constants). The curves they hold are the project's own
// approximations through the fixed points listed in
// tools/chain_tables/telling_points.py, not measured data.

/** One stored delta record and how it unpacks (see unpackDeltaRecord). */
struct QVLStoredDeltaRecord
{
    std::span<const std::uint8_t> bytes;
    int deltaWidth;
    std::size_t expectedBytes;
    double scale;
};

/** Hiss curves of models 0 to 9: 1024 int16 deltas in tenths of a dB, 1025 values. */
extern const std::array<QVLStoredDeltaRecord, 10> hissCurveRecords;

/** Responses of tape modes 0 to 9: 8191 int8 or int16 deltas in hundredths of a dB, 8192 values. */
extern const std::array<QVLStoredDeltaRecord, 10> tapeResponseRecords;

/** Responses of the tube voicings, tubeResponses 0 to 3, in the same form. */
extern const std::array<QVLStoredDeltaRecord, 4> tubeResponseRecords;

/** Unpacks a stored record into destination, which holds expectedBytes / deltaWidth + 1 values. */
void unpackStoredRecord(QVLStoredDeltaRecord const& record, std::span<double> destination);
