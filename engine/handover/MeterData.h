#pragma once

/**
    Base of every meter record (built on the render thread at registration,
    filled on the audio thread, read on the render thread). Consumers receive a
    MeterData const& and cast it to the record type their meter id carries.
*/
class MeterData
{
public:
    MeterData() = default;
    MeterData(MeterData&&) = default;
    MeterData& operator=(MeterData&&) = default;
    virtual ~MeterData() = default;
};
