#pragma once

// How text bytes are read.
enum class SkTextEncoding {
    kUTF8,
};
