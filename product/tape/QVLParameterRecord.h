#pragma once

#include "dsp/core/QVLChangeTracked.h"
#include "dsp/core/QVLFlatMap.h"

/**
    One stage parameter as the stages see it (audio thread): its value, the
    value before the last change and what the last writes did. The product
    DSP's intake writes records; the stage that reads them clears the flags at
    the end of its block with clearFlags().

    Value is float for the stages' parameter maps (QVLParameterRecord) and
    double where the values go straight into double-precision filter designs
    (the emphasis bands).

    A record made on first access holds 0 with `changed` raised and waits for
    its first write (takeNextAsInitial), which takes the value without counting
    as a rise or a fall.
*/
template <typename Value>
struct QVLBasicParameterRecord : QVLChangeTracked<Value>
{
    QVLBasicParameterRecord() noexcept
    {
        this->changed = true;
        this->takeNextAsInitial = true;
    }

    /** Stores v; a differing value (or a NaN on either side) marks a change and its direction. */
    void write(Value v) noexcept { this->update(v); }

    /** The end of a block: the value is now the previous one and nothing is pending. */
    void clearFlags() noexcept { this->endBlock(); }
};

using QVLParameterRecord = QVLBasicParameterRecord<float>;

/** The parameter map of a stage, keyed by small integers (0 … 5: the tape's six keys cover every stage's). */
using QVLParameterMap = QVLFlatMap<QVLParameterRecord, 6>;

/**
    Writes value into the record of key; a missing key is inserted holding
    value as both value and previous, with changed raised. A key outside the
    map's range throws std::out_of_range "map::at:  key not found".
*/
inline void writeParameter(QVLParameterMap& parameters, int key, float value)
{
    if (auto const found = parameters.find(key); found != parameters.end())
    {
        found->second.write(value);
        return;
    }
    QVLParameterRecord record;
    record.value = value;
    record.previous = value;
    record.takeNextAsInitial = false;
    parameters.emplace(key, record);
}

/** clearFlags() on every record of a map. */
template <typename Value, int Size>
void clearParameterFlags(QVLFlatMap<QVLBasicParameterRecord<Value>, Size>& parameters) noexcept
{
    for (auto& entry : parameters)
        entry.second.clearFlags();
}
