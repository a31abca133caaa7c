#pragma once

// The emulated lanes (test code, never selected): each lane operation is the
// per-lane form of the instruction that the avx512f or avx2fma wrapper of the
// same name issues, in the same order, on a plain 64-byte-aligned array of
// lanes. Built with the reference flags and -ffp-contract=off, so each lane's
// scalar arithmetic follows the MXCSR modes as the packed forms do; the fused
// steps go through emu::fusedMultiplyAdd, which applies DAZ and FTZ itself,
// where the set's `kFusedSteps` is true, and are a rounded product and a
// rounded sum where it is false (the emulated QVLAVX).
//
// Included inside an emulated set's namespace after KernelFrame.inc, which
// declares Lanes and Access there; this defines Lanes for every type and width.

/** Scalar arithmetic of the tails, the element loops and each lane: the fused
    steps round once where the set fuses, else the product rounds first. */
template <typename T>
struct Scalar
{
    static T mulAdd(T a, T b, T c) { return kFusedSteps ? fusedMultiplyAdd(a, b, c) : T(a * b) + c; }
    static T mulSub(T a, T b, T c) { return kFusedSteps ? fusedMultiplyAdd(a, b, -c) : T(a * b) - c; }
    static T negMulAdd(T a, T b, T c) { return kFusedSteps ? fusedMultiplyAdd(-a, b, c) : c - T(a * b); }
};

/** One emulated vector: the same type for every access, as a register is. */
template <typename T, unsigned Count>
struct alignas(64) Vector
{
    T lane[Count];
};

/** Lanes of T in a Bits-wide vector, its lower half repeated in the upper, or one element broadcast to all of them. */
template <typename T, Access A, unsigned Bits>
struct Lanes
{
    static constexpr unsigned count = Bits / (8 * sizeof(T));
    static constexpr unsigned width = A == Access::single ? 1 : A == Access::half ? count / 2 : count;
    static_assert(A != Access::half || count >= 4, "a half vector of one element is the single access");

    using Vec = Vector<T, count>;

    using Bits_t = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

    static Vec load(T const* p)
    {
        Vec v;
        if constexpr (A == Access::single)
            for (auto& x : v.lane)
                x = *p;
        else if constexpr (A == Access::half)
        {
            // The lower half's elements, repeated in the upper half.
            std::memcpy(v.lane, p, sizeof v.lane / 2);
            std::memcpy(v.lane + count / 2, p, sizeof v.lane / 2);
        }
        else
        {
            // The aligned instruction faults on a misaligned address.
            if (A == Access::aligned && reinterpret_cast<std::uintptr_t>(p) % (Bits / 8) != 0)
                std::abort();
            std::memcpy(v.lane, p, sizeof v.lane);
        }
        return v;
    }

    static void store(T* p, Vec const& v)
    {
        if constexpr (A == Access::single)
            *p = v.lane[0];
        else if constexpr (A == Access::half)
            std::memcpy(p, v.lane, sizeof v.lane / 2);
        else
        {
            if (A == Access::aligned && reinterpret_cast<std::uintptr_t>(p) % (Bits / 8) != 0)
                std::abort();
            std::memcpy(p, v.lane, sizeof v.lane);
        }
    }

    // A single-element vector holds one value in every lane, so only lane 0
    // is computed; the others repeat it.
    template <typename F>
    static Vec map(F f)
    {
        Vec r;
        if constexpr (A == Access::single)
        {
            T const v = f(0u);
            for (auto& x : r.lane)
                x = v;
        }
        else
            for (unsigned k = 0; k < count; ++k)
                r.lane[k] = f(k);
        return r;
    }

    static Vec broadcast(T s) { return map([=](unsigned) { return s; }); }
    static Vec zero() { return broadcast(T(0)); }
    /** a in lane 0, b in lane 1, zeros above. */
    static Vec lowPair(T a, T b)
    {
        Vec v = zero();
        v.lane[0] = a;
        v.lane[1] = b;
        return v;
    }
    static Vec signBit() { return broadcast(-T(0)); }

    static Vec add(Vec const& a, Vec const& b)
    {
        if constexpr (std::is_integral_v<T>)
            return map([&](unsigned k) { return T(std::uint32_t(a.lane[k]) + std::uint32_t(b.lane[k])); });
        else
            return map([&](unsigned k) { return T(a.lane[k] + b.lane[k]); });
    }
    static Vec sub(Vec const& a, Vec const& b) { return map([&](unsigned k) { return T(a.lane[k] - b.lane[k]); }); }
    /** Low bits of the product for int, wrapping as the integer instructions do. */
    static Vec mul(Vec const& a, Vec const& b)
    {
        if constexpr (std::is_integral_v<T>)
            return map([&](unsigned k) { return T(std::uint32_t(a.lane[k]) * std::uint32_t(b.lane[k])); });
        else
            return map([&](unsigned k) { return T(a.lane[k] * b.lane[k]); });
    }
    static Vec div(Vec const& a, Vec const& b) { return map([&](unsigned k) { return T(a.lane[k] / b.lane[k]); }); }
    // The scalar instructions themselves: (a > b) ? a : b and (a < b) ? a : b,
    // b on equality and on NaN, and under DAZ a denormal operand chosen comes
    // back as zero, which a compare-and-select in C++ would not give.
    static T maxOf(T a, T b)
    {
        if constexpr (sizeof(T) == 4)
            return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b)));
        else
            return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
    }
    static T minOf(T a, T b)
    {
        if constexpr (sizeof(T) == 4)
            return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b)));
        else
            return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b)));
    }
    static Vec max(Vec const& a, Vec const& b) { return map([&](unsigned k) { return maxOf(a.lane[k], b.lane[k]); }); }
    static Vec min(Vec const& a, Vec const& b) { return map([&](unsigned k) { return minOf(a.lane[k], b.lane[k]); }); }

    static Bits_t bitsOf(T v)
    {
        Bits_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static T fromBits(Bits_t b)
    {
        T v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }
    template <typename Op>
    static Vec bitwise(Vec const& a, Vec const& b, Op op)
    {
        return map([&](unsigned k) { return fromBits(op(bitsOf(a.lane[k]), bitsOf(b.lane[k]))); });
    }
    static Vec bitAnd(Vec const& a, Vec const& b) { return bitwise(a, b, [](Bits_t x, Bits_t y) { return Bits_t(x & y); }); }
    /** ~a & b */
    static Vec bitAndNot(Vec const& a, Vec const& b) { return bitwise(a, b, [](Bits_t x, Bits_t y) { return Bits_t(~x & y); }); }
    static Vec bitOr(Vec const& a, Vec const& b) { return bitwise(a, b, [](Bits_t x, Bits_t y) { return Bits_t(x | y); }); }
    static Vec bitXor(Vec const& a, Vec const& b) { return bitwise(a, b, [](Bits_t x, Bits_t y) { return Bits_t(x ^ y); }); }
    static Vec magnitude(Vec const& a) { return bitAndNot(signBit(), a); }

    static T laneMask(bool on) { return fromBits(on ? ~Bits_t(0) : Bits_t(0)); }
    // The ordered predicates: false where either lane is NaN.
    static Vec lessEqual(Vec const& a, Vec const& b) { return map([&](unsigned k) { return laneMask(a.lane[k] <= b.lane[k]); }); }
    static Vec greaterEqual(Vec const& a, Vec const& b) { return map([&](unsigned k) { return laneMask(a.lane[k] >= b.lane[k]); }); }
    /** ifSet where the mask lane's sign bit is set, else ifClear (blendv). */
    static Vec select(Vec const& mask, Vec const& ifSet, Vec const& ifClear)
    {
        return map([&](unsigned k) { return std::signbit(mask.lane[k]) ? ifSet.lane[k] : ifClear.lane[k]; });
    }

    static Vec mulAdd(Vec const& a, Vec const& b, Vec const& c)
    {
        return map([&](unsigned k) { return Scalar<T>::mulAdd(a.lane[k], b.lane[k], c.lane[k]); });
    }
    static Vec mulSub(Vec const& a, Vec const& b, Vec const& c)
    {
        return map([&](unsigned k) { return Scalar<T>::mulSub(a.lane[k], b.lane[k], c.lane[k]); });
    }
    static Vec negMulAdd(Vec const& a, Vec const& b, Vec const& c)
    {
        return map([&](unsigned k) { return Scalar<T>::negMulAdd(a.lane[k], b.lane[k], c.lane[k]); });
    }

    template <int Mode>
    static T rounded(T v)
    {
        if constexpr (sizeof(T) == 4)
            return _mm_cvtss_f32(_mm_round_ss(_mm_setzero_ps(), _mm_set_ss(v), Mode | _MM_FROUND_NO_EXC));
        else
            return _mm_cvtsd_f64(_mm_round_sd(_mm_setzero_pd(), _mm_set_sd(v), Mode | _MM_FROUND_NO_EXC));
    }
    static Vec floor(Vec const& a) { return map([&](unsigned k) { return rounded<_MM_FROUND_TO_NEG_INF>(a.lane[k]); }); }
    static Vec trunc(Vec const& a) { return map([&](unsigned k) { return rounded<_MM_FROUND_TO_ZERO>(a.lane[k]); }); }
    static Vec nearest(Vec const& a) { return map([&](unsigned k) { return rounded<_MM_FROUND_TO_NEAREST_INT>(a.lane[k]); }); }

    /** 512 bits: lanes k + count/2 folded onto lanes k first; then the pairwise tree
        ((m0 + m1) + (m2 + m3)) + ((m4 + m5) + (m6 + m7)), or (m0 + m1) + (m2 + m3). */
    static T sumLanes(Vec const& v)
    {
        constexpr unsigned n = Bits == 512 ? count / 2 : count;
        T m[n];
        for (unsigned k = 0; k < n; ++k)
            m[k] = Bits == 512 ? T(v.lane[k] + v.lane[k + n]) : v.lane[k];
        if constexpr (n == 8)
            return ((m[0] + m[1]) + (m[2] + m[3])) + ((m[4] + m[5]) + (m[6] + m[7]));
        else
        {
            static_assert(n == 4);
            return (m[0] + m[1]) + (m[2] + m[3]);
        }
    }

    /** Lane o: sumLanes of sums[o]. */
    static Vec sumLanesOf(Vec const (&sums)[count])
    {
        return map([&](unsigned o) { return sumLanes(sums[o]); });
    }

    // Real parts (even positions) and imaginary parts (odd positions) of two consecutive interleaved vectors.
    static Vec realParts(Vec const& first, Vec const& second)
    {
        return map([&](unsigned k) { return k < count / 2 ? first.lane[2 * k] : second.lane[2 * k - count]; });
    }
    static Vec imagParts(Vec const& first, Vec const& second)
    {
        return map([&](unsigned k) { return k < count / 2 ? first.lane[2 * k + 1] : second.lane[2 * k + 1 - count]; });
    }

    /** (aRe·bRe − aIm⊗bIm, aRe·bIm + aIm⊗bRe) per pair: the aIm products rounded, then fmaddsub (addsub of rounded products unfused). */
    static Vec interleavedProduct(Vec const& a, Vec const& b)
    {
        Vec const crossed = map([&](unsigned k) { return T(a.lane[k | 1] * b.lane[k ^ 1]); });
        return map([&](unsigned k) {
            T const re = a.lane[k & ~1u];
            return k % 2 == 0 ? Scalar<T>::mulSub(re, b.lane[k], crossed.lane[k]) : Scalar<T>::mulAdd(re, b.lane[k], crossed.lane[k]);
        });
    }

    static Vec reversed(Vec const& v) { return map([&](unsigned k) { return v.lane[count - 1 - k]; }); }
    /** Lanes k hold p[k · step]. */
    static Vec gather(T const* p, std::ptrdiff_t step) { return map([&](unsigned k) { return p[static_cast<std::ptrdiff_t>(k) * step]; }); }

    /** Truncation as CVTTSS2SI / CVTTSD2SI: out of range and NaN give -2147483648. */
    static int truncateToInt(T v)
    {
        if constexpr (sizeof(T) == 4)
            return _mm_cvttss_si32(_mm_set_ss(v));
        else
            return _mm_cvttsd_si32(_mm_set_sd(v));
    }
};

constexpr bool kTriNormByFloor = true;
