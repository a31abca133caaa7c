#pragma once

// An LV2 plug-in from the LV2 path, hosted through lilv: a benchmark times a
// peer effect in the same run as our own code, and the end-to-end tests talk
// to our own LV2 through its atom ports as a host would.

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

/**
    One instance of an installed LV2 plug-in with every port connected (bench
    thread). Audio inputs and outputs are float blocks of up to maxBlock
    samples; control inputs start at their defaults; atom ports get empty
    sequences, CV ports silence. The constructor throws std::runtime_error
    naming the plug-in when it is not installed or does not instantiate.
*/
class LilvPeer
{
public:
    LilvPeer(std::string const& uri, double sampleRate, uint32_t maxBlock);
    ~LilvPeer();
    LilvPeer(LilvPeer const&) = delete;
    LilvPeer& operator=(LilvPeer const&) = delete;

    /** Sets the control input with this symbol; throws std::runtime_error when there is none. */
    void setControl(std::string const& symbol, float value);
    /** The value of the control port (input or output) with this symbol; throws std::runtime_error when there is none. */
    float control(std::string const& symbol) const;

    /** Deactivates and activates the instance, as a host does before it runs it again. */
    void reactivate();

    /** Runs n ≤ maxBlock samples from inputs() into outputs(). */
    void run(uint32_t n);

    /** One block per audio input port, in port order. */
    std::vector<std::vector<float>>& inputs();
    /** One block per audio output port, in port order. */
    std::vector<std::vector<float>>& outputs();

    /** The number this host's URID map gives uri. */
    LV2_URID map(char const* uri);
    /** Queues an atom (header and body) as an event at frame 0 of the next run's first atom input. */
    void send(LV2_Atom const& atom);
    /** Queues a patch:Set of a float value to the property with this URI, as a host sets a parameter. */
    void sendPatchSet(std::string const& propertyUri, float value);
    /** What the plug-in wrote to its first atom output in the last run. */
    LV2_Atom_Sequence const& received();

    /** Keeps the plug-in's state as its state interface saves it; restoreState hands it back. */
    void saveState();
    void restoreState();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace testsupport
