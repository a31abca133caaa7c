#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class QVLPublicDSP;

/** Two floats read and written as one 8-byte atomic value, so a reader never mixes lanes of two writes. */
struct WMKFloatPair
{
    float first = 0.0f;
    float second = 0.0f;
};

/**
    The link endpoint of a parameter: parameters linked to one another, or to
    the DSP engine, tell each other about accepted values. The link maps are
    built before the host sees the parameter and are read-only afterwards;
    the flags and lastLinkChange are atomics written from any thread.
*/
class WMKMetaParameter
{
public:
    /** Roles of a parameter in a link. */
    enum LinkKind : int32_t
    {
        noLink = 0,
        valueSource = 1,
        linkSwitch = 2,
        engineHandled = 3,
    };

    virtual ~WMKMetaParameter() = default;

    /** Sets the value on behalf of a link; notifyHost also reports it to the listeners. */
    virtual void setValueFromLink(bool notifyHost, float normalisedValue) = 0;
    /** Run on a target when the source registered under sourceKey accepted a value. */
    virtual void onLinkedParameterChanged(uint32_t sourceKey) = 0;

    /** The parameter index; other parameters register this one under it. */
    uint32_t key = 0;
    /** Values taken over from links are used as 1 - value. */
    bool invertLinkedValue = false;
    int32_t linkKind = noLink;
    /** Notified, in ascending key order, after each accepted setValue. */
    std::map<uint32_t, WMKMetaParameter*> linkTargets;
    /** The parameters that notify this one. */
    std::map<uint32_t, WMKMetaParameter*> linkSources;
    /** A switch link clears it while the switch is on; setValue ignores values meanwhile. */
    std::atomic<bool> linkEnabled{true};
    /** {normalised value of the last accepted setValue, plain value held before it}. */
    std::atomic<WMKFloatPair> lastLinkChange{};
    /** Set by each preparation; used only by engine-handled links. */
    std::weak_ptr<QVLPublicDSP> dspHost;
};
