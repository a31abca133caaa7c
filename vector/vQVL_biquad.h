#pragma once

#include "vector/QVLArray.h"

#include <memory>

namespace vQVL_biquad
{

/**
    A cascade of up to maxSections second-order IIR sections in transposed
    direct form II, filtering one channel in place (built on any thread, then
    used by one thread at a time, usually the audio thread). Rows of six
    (b0 b1 b2 a0=1 a1 a2) and two state values per section live in
    kernel-aligned arrays fixed at construction: processing, loading
    coefficients and moving state never allocate.
*/
template <typename T>
class Biquad
{
public:
    Biquad() = default;
    explicit Biquad(unsigned int maxSections);
    Biquad(Biquad<T> const& other);
    Biquad<T>& operator=(Biquad<T> const& other);
    virtual ~Biquad() = default;

    /** Zeroes the whole delay state; coefficients and counts stay. */
    virtual void clear();

    /** This cascade's state becomes other's for other's active sections and zero elsewhere. */
    virtual void copyDelays(Biquad<T> const& other);

    /** The active sections' state (2 × numSections values), or 2 × maxSections zeros when none is active. */
    virtual void getDelays(T* dst) const;

    /** Filters a block in place through the current kernel; nothing when no section is loaded. */
    virtual void process(T* data, unsigned int count);

    /**
        Loads n sections from n × 5 doubles (b0 b1 b2 a1 a2 per section, already
        divided by a0). A change of the section count zeroes the state of the
        sections from n on; the state below n is kept.
    */
    virtual void setCoefficients(unsigned int n, double const* coefficients);

    /**
        Filters a block of a's data and a block of b's data in place, the two
        cascades side by side in one vector; each comes out bit for bit as
        its own process() would leave it, whatever the two section counts.
    */
    static void processPair(Biquad<T>& a, T* dataA, Biquad<T>& b, T* dataB, unsigned int count);

    /** Filters one value in place with the kernel's arithmetic; shares the state with process(). */
    virtual void processSample(T* sample);

    unsigned int getMaxDelayLength() const { return 2 * maxSections; }
    unsigned int getDelayLength() const { return 2 * numSections; }

protected:
    unsigned int maxSections = 0;
    unsigned int numSections = 0;
    QVLArray<T> rows;
    QVLArray<T> state;
};

/** The cascade as a distinct type for users that filter sample by sample. */
template <typename T>
class Scalar : public Biquad<T>
{
public:
    using Biquad<T>::Biquad;
};

/** The cascade as a distinct type for users that filter whole blocks; owns an implementation object of its own. */
template <typename T>
class Vectorized : public Biquad<T>
{
public:
    Vectorized();
    explicit Vectorized(unsigned int maxSections);
    Vectorized(Vectorized<T> const& other);
    Vectorized<T>& operator=(Vectorized<T> const& other);
    ~Vectorized() override;

private:
    struct Implementation
    {
    };

    std::unique_ptr<Implementation> implementation;
};

extern template class Biquad<float>;
extern template class Biquad<double>;
extern template class Scalar<float>;
extern template class Scalar<double>;
extern template class Vectorized<float>;
extern template class Vectorized<double>;

} // namespace vQVL_biquad
