#pragma once

// How an image is sampled when it is drawn scaled or moved by a fraction.
enum class SkFilterMode {
    kNearest,   // the pixel the sample point falls in
    kLinear,    // bilinear between the four nearest pixel centres, edges clamped
};

enum class SkMipmapMode {
    kNone,
};

struct SkSamplingOptions {
    SkFilterMode filter = SkFilterMode::kNearest;
    SkMipmapMode mipmap = SkMipmapMode::kNone;

    constexpr SkSamplingOptions() = default;
    constexpr explicit SkSamplingOptions(SkFilterMode fm, SkMipmapMode mm = SkMipmapMode::kNone)
        : filter(fm), mipmap(mm)
    {
    }
    friend constexpr bool operator==(const SkSamplingOptions& a, const SkSamplingOptions& b)
    {
        return a.filter == b.filter && a.mipmap == b.mipmap;
    }
};
