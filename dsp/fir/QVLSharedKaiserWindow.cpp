#include "dsp/fir/QVLSharedKaiserWindow.h"

#include "dsp/fir/QVLKaiserWindow.h"

#include <map>
#include <mutex>
#include <tuple>

std::shared_ptr<QVLArray<double> const> sharedKaiserWindow(unsigned int n, bool half, double beta)
{
    static std::mutex lock;
    // Keyed by beta's value: equal shapes come from equal window factors and lengths.
    static std::map<std::tuple<unsigned int, bool, double>, std::weak_ptr<QVLArray<double> const>> windows;
    std::lock_guard<std::mutex> guard(lock);
    auto& entry = windows[{n, half, beta}];
    if (auto shared = entry.lock())
        return shared;
    auto made = std::make_shared<QVLArray<double>>(n, true);
    kaiserWindow(made->data(), n, half, beta);
    entry = made;
    return made;
}
