#include "dsp/fir/QVLFAMEQDirectFIR.h"

#include "vector/vQVL.h"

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
    for (uint32_t c = 0; c < filled; ++c)
        vQVL_vCopy(in.channels[spread ? 0 : c], history->channels[c] + K, n);

    uint32_t const written = std::min(filled, out.numChannels);
    uint32_t done = 0;
    if (n >= kTapByTapFrom)
        for (; done + 1 < written; done += 2)
            vQVL_currentSIMD->vConvTapByTap2(history->channels[done] + 1, history->channels[done + 1] + 1, kernel->taps.data(), K,
                                             out.channels[done], out.channels[done + 1], n);
    for (; done < written; ++done)
        convolve(history->channels[done], out.channels[done], n);

    for (uint32_t c = 0; c < filled; ++c)
        vQVL_vMove(history->channels[c] + n, history->channels[c], K);
}

// out[i] = Σ taps[q] · history[K + i − q], summed from the last tap down.
// Short runs read the filter backwards from its last tap, which turns the
// platform's correlation into convolution; longer ones go through the
// tap-by-tap kernel, whose sums per output are those of scaling by the last
// tap and adding one scaled tap at a time across the whole run; channels in
// pairs share its reading of the taps.
void QVLFAMEQDirectFIR::convolve(float const* channel, float* out, uint32_t n) const noexcept
{
    uint32_t const K = kernel->numTaps;
    float const* taps = kernel->taps.data();
    if (n < kTapByTapFrom)
    {
        vQVL_vConv(channel + 1, 1, taps + (K - 1), -1, out, 1, n, K);
        return;
    }
    vQVL_currentSIMD->vConvTapByTap(channel + 1, taps, K, out, n);
}
