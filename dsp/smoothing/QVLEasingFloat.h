#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBase.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

/**
    A smoothed parameter value (audio thread): eases from its current value to
    a new target along a cubic curve, one value per sample of the block being
    processed, optionally bounded, then passed through a chain of fixed
    transforms and of combinations with other easings.

    Ramp times are fractions of a full `range` traverse at `maxStep` per
    sample; the ramp is never steeper than `maxStep` on average. Owners call
    process() once per block before reading `block` or `output`, and process
    every combination operand before the easings that use it.

    Transforms (addTransform): 0 decibels to gain, 1 exp, 2 two to the power,
    3 absolute value, 4 square, 5 square root, 6 cube root, 7 fourth root,
    8 one minus, 9 natural logarithm; other numbers do nothing.
    Combinations (addCombination), v this value and w the operand's:
    0 v·w, 1 v/w, 2 v to the power w, 3 w to the power v; other kinds do nothing.
*/
template <typename T>
class QVLEasingFloat : public QVLAudioBase
{
public:
    struct Combination
    {
        uint32_t kind;
        QVLEasingFloat<T>* operand;
        /** The operand's output when the settled chain was last worked out. */
        T seen = 0;
    };

    struct ChainEntry
    {
        bool isCombination;
        uint32_t index;
    };

    /** Allocates `block` (blockSize samples, zeroed); throws std::bad_alloc. */
    explicit QVLEasingFloat(QVLAudioConfig const& config);

    /** Arms a jump for the next setTarget, then resets the registered sub-modules. */
    void reset() noexcept override;

    /** Starts a ramp to newTarget lasting at least rampTime full-range traverses at maxStep; jumps after a reset or with an infinite maxStep. */
    void setTarget(T newTarget, T rampTime) noexcept;
    /** Moves to value at once, without marking a change. */
    void jumpTo(T value) noexcept;

    void setRange(T newRange) noexcept { range = newRange; }
    /** Largest average change per sample; +infinity makes every change a jump. */
    void setMaxStep(T newMaxStep) noexcept { maxStep = newMaxStep; }
    void setClamps(std::optional<T> lower, std::optional<T> upper) noexcept
    {
        lowerClamp = lower;
        upperClamp = upper;
    }

    /** Produces the next n samples (1 ≤ n ≤ blockSize) into `block` and updates `output`. */
    void process(uint32_t n) noexcept;

    /** True while ramping (including the block in which the ramp lands) or while a combination operand is easing. */
    bool isEasing() const noexcept { return ramping || (!combinations.empty() && anOperandEases()); }

    void addTransform(uint32_t number);
    /** Ignored for a null operand, this easing itself, or an operand that already combines with this easing. */
    void addCombination(uint32_t kind, QVLEasingFloat<T>* operand);

    /** out = a·sin(θ) + b·cos(θ), θ = value·π/2 per sample; scratch holds n samples; out may be a or b. */
    void crossfadeEqualPower(T* scratch, T const* a, T const* b, T* out, uint32_t n) const noexcept;

    /** x = max(x, 0) to the power max(value, 0), per sample while easing. */
    void applyAsExponent(T* x, uint32_t n) const noexcept
        requires std::is_same_v<T, double>;

    /** Runs the transform chain over `output`, or over n samples of `block` while anything is easing. */
    void applyTransforms(uint32_t n) noexcept;

    // What a settled value's block reads comes first, so that in small blocks,
    // where every easing of a chain is visited for a few samples, it takes
    // few cache lines; the ramp's and the clamps' fields follow.
    QVLArray<T> block;
    T output = 0;
    T current = 0;
    T previous = 0;
    T filledValue = 0;
    uint32_t filledCount = 0;
    bool filled = false;
    bool ramping = false;
    bool resetPending = false;
    bool changed = true;
    std::vector<Combination> combinations;
    std::vector<ChainEntry> chain;
    T target = 0;
    T range = 1;
    T maxStep;
    uint32_t rampLength = 0;
    uint32_t rampPosition = 0;
    T coeffA = 0;
    T coeffB = 0;
    T coeffC = 0;
    T rampStart = 0;
    std::optional<T> lowerClamp;
    std::optional<T> upperClamp;
    std::optional<T> overshootLower;
    std::optional<T> overshootUpper;
    std::vector<uint32_t> transforms;

private:
    /** The settled chain's last input and result: a settled value runs the chain's library calls only when it or an operand moved. */
    T chainInput = 0;
    T chainResult = 0;
    bool chainKnown = false;

    bool anOperandEases() const noexcept;
    void jump(T value) noexcept;
    double carriedSlope() const noexcept;
    void planRamp(T newTarget, uint32_t minimumLength) noexcept;
    void writeRampTimes(uint32_t n) noexcept;
    T bounded(T x) const noexcept;
    void boundBlock(uint32_t n) noexcept;
    void applyChainToOutput() noexcept;
    bool chainResultHolds() const noexcept;
    void applyChainToBlock(uint32_t n) noexcept;
    void fillBlockWithOutput(uint32_t n) noexcept;
    std::optional<T> lowerBound() const noexcept { return lowerClamp ? lowerClamp : overshootLower; }
    std::optional<T> upperBound() const noexcept { return upperClamp ? upperClamp : overshootUpper; }
};

extern template class QVLEasingFloat<float>;
extern template class QVLEasingFloat<double>;
