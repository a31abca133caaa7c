#include "dsp/fir/QVLSharedKaiserWindow.h"

#include "dsp/core/QVLSharedTable.h"
#include "dsp/fir/QVLKaiserWindow.h"

#include <tuple>

std::shared_ptr<QVLArray<double> const> sharedKaiserWindow(unsigned int n, bool half, double beta)
{
    // Keyed by beta's value: equal shapes come from equal window factors and lengths.
    return sharedTable<QVLArray<double>>(std::tuple{n, half, beta}, [&] {
        auto made = std::make_shared<QVLArray<double>>(n, true);
        kaiserWindow(made->data(), n, half, beta);
        return std::shared_ptr<QVLArray<double> const>(std::move(made));
    });
}
