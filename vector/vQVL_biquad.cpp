/*
 * Runs audio through a chain of second-order filter sections, either a block at a time through the
 * current SIMD kernels or one value at a time in plain code. setCoefficients fills one row per
 * section, and both paths read those rows and advance the same delay state, so they can alternate
 * on one stream. Copying and assignment carry rows, counts and active state across, with getDelays
 * as the common way to read another cascade's state.
 */
#include "vector/vQVL_biquad.h"

#include "vector/QVLSIMD.h"

#include <algorithm>
#include <utility>

namespace vQVL_biquad
{

namespace
{
constexpr unsigned int kRowLength = 6;
constexpr unsigned int kDesignLength = 5;
constexpr unsigned int kStatePerSection = 2;
} // namespace

template <typename T>
Biquad<T>::Biquad(unsigned int maxSections_)
    : maxSections(maxSections_),
      rows(kRowLength * maxSections_, true),
      state(kStatePerSection * maxSections_, true)
{
    for (unsigned int k = 0; k < maxSections; ++k)
    {
        // With its other four entries zero, such a row passes input through unchanged, since y =
        // 1·x.
        rows[kRowLength * k] = T(1);
        rows[kRowLength * k + 3] = T(1);
    }
}

template <typename T>
Biquad<T>::Biquad(Biquad<T> const& other)
    : maxSections(other.maxSections),
      numSections(other.numSections),
      rows(other.rows),
      state(kStatePerSection * other.maxSections, true)
{
    other.getDelays(state.data());
}

template <typename T>
Biquad<T>& Biquad<T>::operator=(Biquad<T> const& other)
{
    if (this == &other)
        return *this;

    // Once capacities match, state has room for either amount getDelays may write.
    if (other.maxSections != maxSections)
    {
        maxSections = other.maxSections;
        state = QVLArray<T>(kStatePerSection * maxSections, true);
    }
    numSections = other.numSections;
    rows = other.rows;
    other.getDelays(state.data());
    return *this;
}

template <typename T>
void Biquad<T>::clear()
{
    state.clear();
}

template <typename T>
void Biquad<T>::copyDelays(Biquad<T> const& other)
{
    // getDelays writes just the active sections when there are some, so the rest must be zeroed
    // first.
    clear();
    other.getDelays(state.data());
}

template <typename T>
void Biquad<T>::getDelays(T* dst) const
{
    // The amount written varies: with maxSections 4, two active sections give 4 values, but none
    // gives 8 zeros. Size dst by getMaxDelayLength().
    if (numSections > 0)
        std::copy_n(state.data(), kStatePerSection * numSections, dst);
    else
        std::fill_n(dst, kStatePerSection * maxSections, T(0));
}

template <typename T>
void Biquad<T>::process(T* data, unsigned int count)
{
    if (numSections == 0)
        return;
    vQVL_currentSIMD->vBiquadProcess(data, count, rows.data(), state.data(), numSections);
}

// Each section's output depends only on its input sequence, so the sections
// both cascades have run as pairs and the longer cascade's further sections
// run alone afterwards, with the same bits as one cascade at a time.
template <typename T>
void Biquad<T>::processPair(Biquad<T>& a, T* dataA, Biquad<T>& b, T* dataB, unsigned int count)
{
    unsigned int const common = std::min(a.numSections, b.numSections);
    if (common > 0)
        vQVL_currentSIMD->vBiquadProcess2(dataA, dataB, count, a.rows.data(), a.state.data(), b.rows.data(),
                                          b.state.data(), common);
    // With 3 sections in a and 2 in b, common is 2, so a's third section runs alone from row
    // offset 12 and state offset 4.
    for (auto [cascade, data] : {std::pair{&a, dataA}, std::pair{&b, dataB}})
        if (cascade->numSections > common)
            vQVL_currentSIMD->vBiquadProcess(data, count, cascade->rows.data() + kRowLength * common,
                                             cascade->state.data() + kStatePerSection * common,
                                             cascade->numSections - common);
}

template <typename T>
void Biquad<T>::setCoefficients(unsigned int n, double const* coefficients)
{
    // n must not exceed maxSections, which sizes both arrays. Reloading the same count leaves the
    // state alone, so coefficients can change mid-stream.
    if (n != numSections)
    {
        numSections = n;
        std::fill(state.data() + kStatePerSection * n, state.data() + kStatePerSection * maxSections, T(0));
    }
    for (unsigned int k = 0; k < n; ++k)
    {
        // Input steps by 5 and rows by 6 because a0 is inserted: section 1 reads c from 5 to 9 and
        // fills entries 6 to 11.
        double const* c = coefficients + kDesignLength * k;
        T* row = rows.data() + kRowLength * k;
        row[0] = static_cast<T>(c[0]);
        row[1] = static_cast<T>(c[1]);
        row[2] = static_cast<T>(c[2]);
        row[3] = T(1);
        row[4] = static_cast<T>(c[3]);
        row[5] = static_cast<T>(c[4]);
    }
}

template <typename T>
void Biquad<T>::processSample(T* sample)
{
    T x = *sample;
    for (unsigned int k = 0; k < numSections; ++k)
    {
        T const* r = rows.data() + kRowLength * k;
        T* s = state.data() + kStatePerSection * k;
        T const y = r[0] * x + s[0];
        // Needs the old s[1], so it must precede the next line. For b = (0.5, 0.25, 0), a1 = −0.5,
        // a2 = 0 and cleared state, x = 1 gives y = 0.5 and s[0] = 0.25 + 0.25 = 0.5.
        s[0] = (r[1] * x + s[1]) - r[4] * y;
        s[1] = r[2] * x - r[5] * y;
        x = y;
    }
    *sample = x;
}

template <typename T>
Vectorized<T>::Vectorized()
    : implementation(std::make_unique<Implementation>())
{
}

template <typename T>
Vectorized<T>::Vectorized(unsigned int maxSections_)
    : Biquad<T>(maxSections_), implementation(std::make_unique<Implementation>())
{
}

template <typename T>
Vectorized<T>::Vectorized(Vectorized<T> const& other)
    : Biquad<T>(other), implementation(std::make_unique<Implementation>())
{
}

// The implementation object belongs to this cascade and survives assignment.
template <typename T>
Vectorized<T>& Vectorized<T>::operator=(Vectorized<T> const& other)
{
    Biquad<T>::operator=(other);
    return *this;
}

template <typename T>
Vectorized<T>::~Vectorized() = default;

// The member bodies are defined here, so another sample type needs an instantiation here and a
// matching extern declaration in the header.
template class Biquad<float>;
template class Biquad<double>;
template class Scalar<float>;
template class Scalar<double>;
template class Vectorized<float>;
template class Vectorized<double>;

} // namespace vQVL_biquad
