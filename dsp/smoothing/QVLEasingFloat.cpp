/*
 * Eases a value towards its target along a cubic and offers it both as per-sample values in block
 * and as the scalar output. setTarget either jumps or plans a ramp; process evaluates that ramp
 * over block, bounds it, keeps the untransformed end in current and lets applyTransforms run the
 * chain. While nothing eases, the chain runs on the scalar alone with its last result remembered,
 * and block is refilled when it no longer matches. Combinations read their operands' output and
 * block directly, so operands must already have been processed for the same n.
 */
#include "dsp/smoothing/QVLEasingFloat.h"

#include "vector/QVLSIMD.h"
#include "platform/vdsp/vdsp.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Unlike ==, this finds a NaN equal to an identical NaN, so a settled NaN can still reuse its
// remembered chain result.
template <typename T>
bool sameBits(T a, T b) noexcept
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/** Constants whose rounding differs by width. */
template <typename T>
struct Constants;

template <>
struct Constants<float>
{
    static constexpr float decibelsToNepers = QVLMath::kNepersPerDecibelF;
    static constexpr float ln2 = QVLMath::kLn2F;
    static constexpr float oneThird = 0.33333334f;
    static constexpr float halfPi = QVLMath::kHalfPiF;
};

template <>
struct Constants<double>
{
    static constexpr double decibelsToNepers = QVLMath::kNepersPerDecibel;
    static constexpr double ln2 = QVLMath::kLn2;
    static constexpr double oneThird = 0.3333333333333333;
    static constexpr double halfPi = QVLMath::kHalfPi;
};

// The platform routines in one overload set per operation, in place where the
// easing only ever uses them that way.

int count(uint32_t n) { return static_cast<int>(n); }

void ramp(float start, float step, float* c, uint32_t n) { vdsp::vramp(&start, &step, c, 1, n); }
void ramp(double start, double step, double* c, uint32_t n) { vdsp::vrampD(&start, &step, c, 1, n); }

void atLeast(float* x, float low, uint32_t n) { vdsp::vthr(x, 1, &low, x, 1, n); }
void atLeast(double* x, double low, uint32_t n) { vdsp::vthrD(x, 1, &low, x, 1, n); }

void atMost(float* x, float high, uint32_t n)
{
    // The clip routine needs both limits; minus infinity leaves the upper one as the sole limit in
    // effect.
    float const low = -std::numeric_limits<float>::infinity();
    vdsp::vclip(x, 1, &low, &high, x, 1, n);
}
void atMost(double* x, double high, uint32_t n)
{
    double const low = -std::numeric_limits<double>::infinity();
    vdsp::vclipD(x, 1, &low, &high, x, 1, n);
}

void absolute(float* x, uint32_t n) { vdsp::vabs(x, 1, x, 1, n); }
void absolute(double* x, uint32_t n) { vdsp::vabsD(x, 1, x, 1, n); }

void oneMinus(float* x, uint32_t n)
{
    float const s = -1.0f, c = 1.0f;
    vdsp::vsmsa(x, 1, &s, &c, x, 1, n);
}
void oneMinus(double* x, uint32_t n)
{
    double const s = -1.0, c = 1.0;
    vdsp::vsmsaD(x, 1, &s, &c, x, 1, n);
}

/** x = x / divisor. */
void divideBy(float* x, float const* divisor, uint32_t n) { vdsp::vdiv(divisor, 1, x, 1, x, 1, n); }
// The platform routine takes the divisor as its first operand and the dividend second.
void divideBy(double* x, double const* divisor, uint32_t n) { vdsp::vdivD(divisor, 1, x, 1, x, 1, n); }

void exponential(float* x, uint32_t n) { int const k = count(n); vdsp::vvexpf(x, x, &k); }
void exponential(double* x, uint32_t n) { int const k = count(n); vdsp::vvexp(x, x, &k); }
void logarithm(float* x, uint32_t n) { int const k = count(n); vdsp::vvlogf(x, x, &k); }
void logarithm(double* x, uint32_t n) { int const k = count(n); vdsp::vvlog(x, x, &k); }
void squareRoot(float* x, uint32_t n) { int const k = count(n); vdsp::vvsqrtf(x, x, &k); }
void squareRoot(double* x, uint32_t n) { int const k = count(n); vdsp::vvsqrt(x, x, &k); }
void sine(float* x, uint32_t n) { int const k = count(n); vdsp::vvsinf(x, x, &k); }
void sine(double* x, uint32_t n) { int const k = count(n); vdsp::vvsin(x, x, &k); }
void cosine(float* x, uint32_t n) { int const k = count(n); vdsp::vvcosf(x, x, &k); }
void cosine(double* x, uint32_t n) { int const k = count(n); vdsp::vvcos(x, x, &k); }

/** out = base to the power exponent. */
void power(float* out, float const* exponent, float const* base, uint32_t n)
{
    // The platform routine takes the exponent before the base, the reverse of std::pow.
    int const k = count(n);
    vdsp::vvpowf(out, exponent, base, &k);
}
void power(double* out, double const* exponent, double const* base, uint32_t n)
{
    int const k = count(n);
    vdsp::vvpow(out, exponent, base, &k);
}

template <typename T>
void scale(T* x, T s, uint32_t n)
{
    vQVL_currentSIMD->vsMul(x, s, x, n);
}

/** A sample count from a real number: ceiling, saturated to the uint32 range, NaN and negatives to 0. */
uint32_t ceilToLength(double x)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also gives 0.
    if (!(x > 0.0))
        return 0;
    // Converting a double beyond the uint32 range to an integer is undefined behaviour, so large
    // values and infinity are caught before the cast.
    if (x >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(std::ceil(x));
}

// Scalar counterpart of transformBlock; the two switches must keep the same numbering, since one
// chain runs through either depending on whether anything is easing.
template <typename T>
T transformed(uint32_t number, T x)
{
    using C = Constants<T>;
    switch (number)
    {
        case 0: return std::exp(x * C::decibelsToNepers);
        case 1: return std::exp(x);
        case 2: return std::exp2(x);
        case 3: return std::abs(x);
        case 4: return x * x;
        case 5: return std::sqrt(x);
        case 6: return std::pow(x, C::oneThird);
        case 7: return std::pow(x, T(0.25));
        case 8: return T(1) - x;
        case 9: return std::log(x);
        default: return x;
    }
}

template <typename T>
void transformBlock(uint32_t number, T* x, uint32_t n)
{
    using C = Constants<T>;
    switch (number)
    {
        case 0: scale(x, C::decibelsToNepers, n); exponential(x, n); break;
        case 1: exponential(x, n); break;
        case 2: scale(x, C::ln2, n); exponential(x, n); break;
        case 3: absolute(x, n); break;
        case 4: vQVL_currentSIMD->vSq(x, n); break;
        case 5: squareRoot(x, n); break;
        // Cube root as exp(ln(x)/3): 8 gives 2.079, then 0.693, then 2. Zero passes through minus
        // infinity back to 0, and a negative x gives NaN, as std::pow does in the scalar form.
        case 6: logarithm(x, n); scale(x, C::oneThird, n); exponential(x, n); break;
        case 7: logarithm(x, n); scale(x, T(0.25), n); exponential(x, n); break;
        case 8: oneMinus(x, n); break;
        case 9: logarithm(x, n); break;
        default: break;
    }
}

template <typename T>
T combined(uint32_t kind, T v, T w)
{
    switch (kind)
    {
        case 0: return v * w;
        case 1: return v / w;
        case 2: return std::pow(v, w);
        case 3: return std::pow(w, v);
        default: return v;
    }
}

template <typename T>
void combineBlock(uint32_t kind, T* v, T const* w, uint32_t n)
{
    switch (kind)
    {
        case 0: vQVL_currentSIMD->vMul(w, v, n); break;
        case 1: divideBy(v, w, n); break;
        case 2: power(v, w, v, n); break;
        // The roles swap here: v is the exponent and also receives the result, while w is the
        // base.
        case 3: power(v, v, w, n); break;
        default: break;
    }
}

} // namespace

// The default maxStep lets a range of 1 be crossed in a tenth of a second: at 48000 Hz it is
// 10/48000, about 4800 samples.
template <typename T>
QVLEasingFloat<T>::QVLEasingFloat(QVLAudioConfig const& config)
    : QVLAudioBase(config),
      block(config.blockSize, true),
      maxStep(static_cast<T>(10.0 / config.sampleRate))
{
    applyTransforms(1);
}

template <typename T>
void QVLEasingFloat<T>::reset() noexcept
{
    // The flag stays set until process runs with n above 0, so several setTarget calls before that
    // block all jump, and a block processed first cancels the jump.
    resetPending = true;
    QVLAudioBase::reset();
}

template <typename T>
void QVLEasingFloat<T>::jump(T value) noexcept
{
    previous = value;
    current = value;
    target = value;
    output = value;
    ramping = false;
    // Brings output and the first sample of block up to date at once, so both can be read before
    // the next process call.
    applyTransforms(1);
    overshootLower.reset();
    overshootUpper.reset();
}

template <typename T>
void QVLEasingFloat<T>::jumpTo(T value) noexcept
{
    jump(value);
}

template <typename T>
void QVLEasingFloat<T>::setTarget(T newTarget, T rampTime) noexcept
{
    if (resetPending || maxStep == std::numeric_limits<T>::infinity())
    {
        // Has to be compared before jump overwrites current.
        if (newTarget != current)
            changed = true;
        jump(newTarget);
        return;
    }

    // A re-targeted ramp keeps its slope for a while; these bounds keep it
    // from overshooting beyond both the old and the new target.
    overshootLower.reset();
    overshootUpper.reset();
    // Example: falling from 1 to 0.2 and now at 0.5, a new target of 0.8 leaves the curve still
    // heading down at first; the lower bound becomes min(0.2, 0.8) = 0.2.
    if (ramping && current > target)
        overshootLower = std::min(target, newTarget);
    else if (ramping && target > current)
        overshootUpper = std::max(target, newTarget);

    if (current == newTarget)
    {
        ramping = false;
        target = newTarget; // stopped where it is: that is now what it approaches
        return;
    }

    // With range 1, maxStep 10/48000 and rampTime 0.5 this asks for about 2400 samples. A rampTime
    // of 0 gives 0 and leaves the length to the step limit in planRamp.
    planRamp(newTarget, ceilToLength(static_cast<double>(range / maxStep * rampTime)));
}

template <typename T>
double QVLEasingFloat<T>::carriedSlope() const noexcept
{
    // A ramp that landed in the last block still has ramping set until the next process call,
    // hence the position test; its end slope is 0 anyway.
    if (!ramping || rampLength == 0 || rampPosition >= rampLength)
        return 0.0;
    double const u = static_cast<double>(rampPosition) / static_cast<double>(rampLength);
    // Derivative of the cubic with respect to the ramp fraction u, not per sample. A ramp from
    // rest, 0 to 1, has a = −2, b = 3, c = 0, so halfway the slope is −1.5 + 3 = 1.5.
    return 3.0 * coeffA * u * u + 2.0 * coeffB * u + coeffC;
}

template <typename T>
void QVLEasingFloat<T>::planRamp(T newTarget, uint32_t minimumLength) noexcept
{
    changed = true;
    target = newTarget;
    // Must be read before the length, position and coefficients of the running ramp are
    // overwritten below.
    double const s = carriedSlope();

    T const d = newTarget - current;
    // Limiting the step with its sign kept makes the quotient below non-negative: d = −0.5 with
    // maxStep 0.001 gives about 500 samples, while a distance within maxStep gives 1.
    T const limitedStep = d > maxStep ? maxStep : (d < -maxStep ? -maxStep : d);
    uint32_t const length = std::max(minimumLength, ceilToLength(static_cast<double>(d / limitedStep)));
    // A length of at least 1 keeps the divisions by rampLength in writeRampTimes valid.
    rampLength = std::max<uint32_t>(length, 1);
    rampPosition = 0;

    // Cubic Hermite segment v(t) = a·t³ + b·t² + c·t + g over t in [0, 1]:
    // v(0) = g, v'(0) = s, v(1) = h, v'(1) = 0.
    double const g = current;
    double const h = newTarget;
    coeffA = static_cast<T>(2.0 * (g - h) + s);
    coeffB = static_cast<T>(3.0 * (h - g) - 2.0 * s);
    coeffC = static_cast<T>(s);
    rampStart = current;
    ramping = true;
}

template <typename T>
void QVLEasingFloat<T>::process(uint32_t n) noexcept
{
    if (n == 0)
        return;
    // ramping is kept through the landing block so that isEasing tells readers to use that block
    // per sample; it is dropped here, one block later.
    if (ramping && rampPosition >= rampLength)
        ramping = false;
    if (!ramping && chain.empty())
    {
        // A settled value with nothing to work out: the block holds it already or is filled with it.
        previous = current;
        output = current;
        uint32_t const m = std::min(n, block.size());
        // The fill is skipped when an earlier one wrote the same value over at least m samples.
        if (m > 0 && !(filled && filledValue == output && filledCount >= m))
            fillBlockWithOutput(m);
        resetPending = false;
        return;
    }
    if (!ramping)
    {
        previous = current;
        // The chain works on output in place, so it must restart from the untransformed value;
        // otherwise the previous block's result would be transformed again.
        output = current;
        applyTransforms(n);
        resetPending = false;
        return;
    }

    filled = false;
    // Decided before writeRampTimes advances rampPosition.
    bool const lands = rampLength - rampPosition <= n;
    writeRampTimes(n);
    T const coefficients[4] = {coeffA, coeffB, coeffC, rampStart};
    // Evaluates in place, turning the ramp times in block into values; the coefficients run from
    // the cube down to the constant term.
    vQVL_currentSIMD->vPoly(block.data(), coefficients, 4, block.data(), n);
    boundBlock(n);

    previous = current;
    if (lands)
    {
        // Rounding can leave the cubic slightly off at t = 1, so the bounded target is stored
        // exactly, which also lets setTarget recognise an unchanged target by equality.
        current = bounded(target);
        block[n - 1] = current;
    }
    else
    {
        current = block[n - 1];
    }
    // With n = 1 there is no earlier sample here, so previous keeps the value that ended the
    // preceding block.
    if (n >= 2)
        previous = block[n - 2];
    previous = bounded(previous);

    // current and previous had to be taken from block before this point, because the chain
    // overwrites block with transformed values.
    output = current;
    applyTransforms(n);
    resetPending = false;
}

template <typename T>
void QVLEasingFloat<T>::writeRampTimes(uint32_t n) noexcept
{
    uint32_t const remaining = rampLength - rampPosition;
    // Times begin one step in, so the first sample already moves and the last reaches 1. With
    // length 4 and blocks of 3, the first block gets 0.25, 0.5, 0.75 and the second 1, 1, 1.
    T const start = static_cast<T>(rampPosition + 1) / static_cast<T>(rampLength);
    T const step = T(1) / static_cast<T>(rampLength);
    ramp(start, step, block.data(), std::min(n, remaining));
    if (remaining <= n)
    {
        // Past its end the cubic would turn away from the target, so the remaining times are held
        // at 1.
        vQVL_currentSIMD->vFill(block.data() + remaining, T(1), n - remaining);
        rampPosition = rampLength;
    }
    else
    {
        rampPosition += n;
    }
}

template <typename T>
T QVLEasingFloat<T>::bounded(T x) const noexcept
{
    // The comparison is arranged so that NaN becomes the lower bound when there is one. The upper
    // bound comes second and wins if the two cross, the same order as in boundBlock.
    if (auto const low = lowerBound())
        x = (x >= *low) ? x : *low;
    if (auto const high = upperBound())
        x = (x > *high) ? *high : x;
    return x;
}

template <typename T>
void QVLEasingFloat<T>::boundBlock(uint32_t n) noexcept
{
    if (auto const low = lowerBound())
        atLeast(block.data(), *low, n);
    if (auto const high = upperBound())
        atMost(block.data(), *high, n);
}

template <typename T>
bool QVLEasingFloat<T>::anOperandEases() const noexcept
{
    for (auto const& c : combinations)
        if (c.operand->isEasing())
            return true;
    return false;
}

template <typename T>
void QVLEasingFloat<T>::addTransform(uint32_t number)
{
    transforms.push_back(number);
    // Entries refer by index, which stays valid when the vector grows, and chain keeps the order
    // in which transforms and combinations were added.
    chain.push_back({false, static_cast<uint32_t>(transforms.size() - 1)});
    // The remembered result belongs to the chain without this entry.
    chainKnown = false;
}

template <typename T>
void QVLEasingFloat<T>::addCombination(uint32_t kind, QVLEasingFloat<T>* operand)
{
    if (operand == nullptr || operand == this)
        return;
    for (auto const& c : operand->combinations)
        if (c.operand == this)
            return;
    combinations.push_back({kind, operand});
    chain.push_back({true, static_cast<uint32_t>(combinations.size() - 1)});
    chainKnown = false;
}

// On entry output, and while ramping also block, must hold untransformed values; a second call
// would run the chain over its own result.
template <typename T>
void QVLEasingFloat<T>::applyTransforms(uint32_t n) noexcept
{
    // An easing built with no block still keeps its scalar value.
    n = std::min(n, block.size());
    if (n > 0 && isEasing())
    {
        // Here an operand is easing while this value is settled, so block is first filled with the
        // constant the operand's samples combine with.
        if (!ramping)
            vQVL_currentSIMD->vFill(block.data(), output, n);
        filled = false;
        applyChainToBlock(n);
        output = block[n - 1];
        return;
    }

    applyChainToOutput();
    if (n > 0 && !(filled && filledValue == output && filledCount >= n))
        fillBlockWithOutput(n);
}

// Bit patterns, not values, decide: 0 and −0 (and NaNs) may transform apart.
template <typename T>
bool QVLEasingFloat<T>::chainResultHolds() const noexcept
{
    if (!chainKnown || !sameBits(output, chainInput))
        return false;
    for (auto const& c : combinations)
        if (!sameBits(c.operand->output, c.seen))
            return false;
    return true;
}

template <typename T>
void QVLEasingFloat<T>::applyChainToOutput() noexcept
{
    if (chain.empty())
        return;
    if (chainResultHolds())
    {
        output = chainResult;
        return;
    }
    // The input and the operands' outputs are recorded before the loop overwrites output;
    // chainResultHolds compares against them next time.
    chainInput = output;
    for (auto& c : combinations)
        c.seen = c.operand->output;
    for (auto const& entry : chain)
    {
        if (entry.isCombination)
        {
            auto const& c = combinations[entry.index];
            output = combined(c.kind, output, c.operand->output);
        }
        else
        {
            output = transformed(transforms[entry.index], output);
        }
    }
    chainResult = output;
    chainKnown = true;
}

template <typename T>
void QVLEasingFloat<T>::applyChainToBlock(uint32_t n) noexcept
{
    for (auto const& entry : chain)
    {
        if (entry.isCombination)
        {
            auto const& c = combinations[entry.index];
            // Reads n samples of the operand's block even if that operand is settled, which works
            // because process fills settled blocks too.
            combineBlock(c.kind, block.data(), c.operand->block.data(), n);
        }
        else
        {
            transformBlock(transforms[entry.index], block.data(), n);
        }
    }
}

template <typename T>
void QVLEasingFloat<T>::fillBlockWithOutput(uint32_t n) noexcept
{
    vQVL_currentSIMD->vFill(block.data(), output, n);
    // Other writers of block must clear this flag. After a jump to a new value filledCount is 1,
    // so a following process call for 64 samples fills again.
    filled = true;
    filledValue = output;
    filledCount = n;
}

template <typename T>
void QVLEasingFloat<T>::crossfadeEqualPower(T* scratch, T const* a, T const* b, T* out, uint32_t n) const noexcept
{
    using C = Constants<T>;
    if (isEasing())
    {
        // Two passes over θ so that out may be a or b: the term whose input
        // out overwrites is formed first.
        bool const bFirst = (out == b);
        T const* first = bFirst ? b : a;
        T const* second = bFirst ? a : b;
        // θ is worked out twice because sine and cosine overwrite scratch, the one buffer
        // available.
        vQVL_currentSIMD->vsMul(block.data(), C::halfPi, scratch, n);
        bFirst ? cosine(scratch, n) : sine(scratch, n);
        vQVL_currentSIMD->vMul(first, scratch, out, n);
        vQVL_currentSIMD->vsMul(block.data(), C::halfPi, scratch, n);
        bFirst ? sine(scratch, n) : cosine(scratch, n);
        vQVL_currentSIMD->vMulAdd(second, scratch, out, out, n);
        return;
    }

    T const value = block[0];
    // The end points copy one input exactly, since cos of a rounded π/2 is not quite 0 and would
    // let a trace of b through at value 1.
    if (value == T(0) || value == T(1))
    {
        T const* source = (value == T(1)) ? a : b;
        if (out != source)
            std::memmove(out, source, static_cast<size_t>(n) * sizeof(T));
        return;
    }
    T const theta = value * C::halfPi;
    vQVL_currentSIMD->vsMulsMulAdd(a, std::sin(theta), b, std::cos(theta), out, n);
}

template <typename T>
void QVLEasingFloat<T>::applyAsExponent(T* x, uint32_t n) const noexcept
    requires std::is_same_v<T, double>
{
    atLeast(x, T(0), n);
    if (isEasing())
    {
        if (lowerClamp && *lowerClamp >= T(0))
        {
            power(x, block.data(), x, n);
            return;
        }
        // Exponents below 0 count as 0; clamped a chunk at a time so that
        // `block` stays as owners read it.
        constexpr uint32_t chunk = 64;
        T exponents[chunk];
        for (uint32_t done = 0; done < n; done += chunk)
        {
            // For n = 150 the chunks are 64, 64 and 22, held in a fixed stack array so that
            // nothing is allocated.
            uint32_t const k = std::min(chunk, n - done);
            std::memcpy(exponents, block.data() + done, k * sizeof(T));
            atLeast(exponents, T(0), k);
            power(x + done, exponents, x + done, k);
        }
        return;
    }

    T const e = block[0];
    if (e <= T(0))
        vQVL_currentSIMD->vFill(x, T(1), n);
    else if (e != T(1))
    {
        // x to the power e as exp(e·ln x): 9 with e = 0.5 gives 2.197, 1.099, then 3. A zero x
        // yields minus infinity and then 0, which relies on e being above 0 here.
        logarithm(x, n);
        scale(x, e, n);
        exponential(x, n);
    }
}

// These match the extern declarations in the header, which let the template bodies stay in this
// source; the float version leaves out applyAsExponent through its constraint.
template class QVLEasingFloat<float>;
template class QVLEasingFloat<double>;
