#pragma once

#include "platform/vdsp/Fft.h"

namespace vQVL_FFT
{

/** What a set-up transforms: real signals (to and from the packed half spectrum) or complex ones. */
enum DataType
{
    kReal = 0,
    kComplex = 1
};

/** Where the factor 1/n goes: into the forward transform or into the inverse. */
enum Scaling
{
    kScaleForward = 0,
    kScaleInverse = 1
};

/** Polymorphic base of the set-ups, so that owners may hold either kind. */
template <typename T>
class FFTDataBase
{
public:
    virtual ~FFTDataBase() {}
};

namespace detail
{

template <typename T>
struct PlatformTypes;

template <>
struct PlatformTypes<float>
{
    using Split = vdsp::SplitComplex;
    using Setup = vdsp::FFTSetup;
};

template <>
struct PlatformTypes<double>
{
    using Split = vdsp::SplitComplexD;
    using Setup = vdsp::FFTSetupD;
};

} // namespace detail

/**
    The set-up of one FFT length (built on any thread; used by one thread at a
    time): the length, the platform set-up and the buffers the platform
    transforms run on. Its fields are public because the convolution code runs
    the platform transforms directly on mSplit and mTemp with mSetup.

    Construction allocates everything; the transforms allocate nothing.
*/
template <DataType Kind, typename T>
class FFTData : public FFTDataBase<T>
{
public:
    using Split = typename detail::PlatformTypes<T>::Split;
    using Setup = typename detail::PlatformTypes<T>::Setup;

    /** Throws std::runtime_error when n is not a power of two (0 included), std::bad_alloc when memory runs out. */
    explicit FFTData(unsigned int n);
    ~FFTData() override;

    FFTData(FFTData const&) = delete;
    FFTData& operator=(FFTData const&) = delete;

    /** Replaces the platform set-up by one for 2^log2n points; throws std::bad_alloc when it cannot be made. */
    void init(unsigned int log2n);

    unsigned int mLog2N = 0;
    unsigned int mN = 0;
    /** Two blocks of (n with bit 0 cleared) + 2 elements. */
    Split mSplit {};
    /** The scratch argument of the platform's transforms, which they ignore: two blocks of 2 elements. */
    Split mTemp {};
    Setup mSetup = nullptr;

private:
    void allocate();
    void release() noexcept;
};

extern template class FFTData<kReal, float>;
extern template class FFTData<kReal, double>;
extern template class FFTData<kComplex, float>;
extern template class FFTData<kComplex, double>;

} // namespace vQVL_FFT
