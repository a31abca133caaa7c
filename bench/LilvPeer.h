#pragma once

// An LV2 plug-in from the system's LV2 path, hosted through lilv so that a
// benchmark can time a peer effect in the same run as our own code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport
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

    /** Runs n ≤ maxBlock samples from inputs() into outputs(). */
    void run(uint32_t n);

    /** One block per audio input port, in port order. */
    std::vector<std::vector<float>>& inputs();
    /** One block per audio output port, in port order. */
    std::vector<std::vector<float>>& outputs();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace benchsupport
