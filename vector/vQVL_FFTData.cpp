#include "vector/vQVL_FFTData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace vQVL_FFT
{
namespace
{

/** The smallest power of two not below n, in 32 bits: 0 for 0 and for anything above 2^31. */
unsigned int nextPowerOfTwo(unsigned int n)
{
    unsigned int m = n - 1;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m + 1;
}

template <typename T>
T* allocateBlock(uint64_t elements)
{
    auto* block = static_cast<T*>(std::malloc(elements * sizeof(T)));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

template <typename T>
vdsp::FFTSetup createSetup(unsigned int log2n) requires std::is_same_v<T, float>
{
    return vdsp::create_fftsetup(log2n, vdsp::kRadix2);
}

template <typename T>
vdsp::FFTSetupD createSetup(unsigned int log2n) requires std::is_same_v<T, double>
{
    return vdsp::create_fftsetupD(log2n, vdsp::kRadix2);
}

void destroySetup(vdsp::FFTSetup setup) { vdsp::destroy_fftsetup(setup); }
void destroySetup(vdsp::FFTSetupD setup) { vdsp::destroy_fftsetupD(setup); }

} // namespace

// A length of 0 would pass the power-of-two test (the smear wraps to 0) and
// leave log2 at −infinity, so it is refused as well.
template <DataType Kind, typename T>
FFTData<Kind, T>::FFTData(unsigned int n)
{
    mN = nextPowerOfTwo(n);
    if (n == 0 || mN != n)
        throw std::runtime_error("vQVL_FFT: FFT length is not a power of two");
    mLog2N = static_cast<unsigned int>(std::log2(static_cast<double>(n)));
    try
    {
        allocate();
    }
    catch (...)
    {
        release();
        throw;
    }
}

template <DataType Kind, typename T>
FFTData<Kind, T>::~FFTData()
{
    release();
}

template <DataType Kind, typename T>
void FFTData<Kind, T>::init(unsigned int log2n)
{
    if (mSetup != nullptr)
        destroySetup(mSetup);
    mSetup = createSetup<T>(log2n);
    if (mSetup == nullptr)
        throw std::bad_alloc();
}

template <DataType Kind, typename T>
void FFTData<Kind, T>::allocate()
{
    init(mLog2N);
    // The platform's transforms run on their set-up's own work buffers and
    // ignore a caller's scratch, so the scratch handed to them is a token.
    uint64_t const tempSize = 2;
    mTemp.realp = allocateBlock<T>(tempSize);
    mTemp.imagp = allocateBlock<T>(tempSize);
    uint64_t splitSize = uint64_t(mN & ~1u) + 2;
    mSplit.realp = allocateBlock<T>(splitSize);
    mSplit.imagp = allocateBlock<T>(splitSize);
}

template <DataType Kind, typename T>
void FFTData<Kind, T>::release() noexcept
{
    std::free(mSplit.realp);
    std::free(mSplit.imagp);
    std::free(mTemp.realp);
    std::free(mTemp.imagp);
    mSplit = {};
    mTemp = {};
    if (mSetup != nullptr)
        destroySetup(mSetup);
    mSetup = nullptr;
}

template class FFTData<kReal, float>;
template class FFTData<kReal, double>;
template class FFTData<kComplex, float>;
template class FFTData<kComplex, double>;

} // namespace vQVL_FFT
