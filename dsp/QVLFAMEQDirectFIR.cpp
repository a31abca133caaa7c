/*
 * Convolves each block directly with the kernel's taps, keeping K earlier input samples ahead of
 * the new block so the filter continues across calls.
 */
#include "QVLFAMEQDirectFIR.h"

#include "vQVL.h"

#include <algorithm>

QVLFAMEQDirectFIR::QVLFAMEQDirectFIR(uint32_t channelCount, uint32_t blockLimit, uint32_t K)
    : kernel(std::make_unique<QVLFAMEQKernel>(K)), numChannels(channelCount), maxBlock(blockLimit),
      history(std::make_unique<QVLAudioBuffer<float>>(channelCount, K + blockLimit))
{
}

void QVLFAMEQDirectFIR::process(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t n) noexcept
{
    uint32_t const K = kernel->numTaps;
    if (K == 0 || n == 0)
        return;

    bool const spread = in.numChannels == 1 && numChannels != 1;
    uint32_t const filled = spread ? numChannels : std::min(numChannels, in.numChannels);
    // Copying all input before writing output lets both share channels; n must not exceed
    // blockLimit, the room behind the K old samples.
    for (uint32_t c = 0; c < filled; ++c)
        vQVL_vCopy(in.channels[spread ? 0 : c], history->channels[c] + K, n);

    // Read backwards from the last tap, the filter turns the platform's
    // correlation into convolution: out[i] = Σ taps[q] · history[K + i − q].
    float const* lastTap = kernel->taps.data() + (K - 1);
    uint32_t const written = std::min(filled, out.numChannels);
    for (uint32_t c = 0; c < written; ++c)
        vQVL_vConv(history->channels[c] + 1, 1, lastTap, -1, out.channels[c], 1, n, K);

    // With K = 4 and n = 2, slots 2 to 5 move to 0 to 3, overlapping as they do whenever n < K.
    for (uint32_t c = 0; c < filled; ++c)
        vQVL_vMove(history->channels[c] + n, history->channels[c], K);
}
