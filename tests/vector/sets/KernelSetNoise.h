#pragma once

// Uniform test inputs for the kernel-set suite, the same for every set that draws them with the same seed.

#include <cstddef>
#include <random>
#include <vector>

namespace kernelsets
{

template <typename T>
std::vector<T> noise(std::size_t n, unsigned seed, double low = -1.0, double high = 1.0)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> values(low, high);
    std::vector<T> v(n);
    for (auto& x : v)
        x = static_cast<T>(values(random));
    return v;
}

} // namespace kernelsets
