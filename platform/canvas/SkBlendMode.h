#pragma once

// How a drawing combines with the pixels under it.
enum class SkBlendMode {
    kClear,     // the covered pixels become transparent
    kSrc,       // the drawing replaces the pixels, alpha too
    kSrcOver,   // the drawing goes over the pixels
};
