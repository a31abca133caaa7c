/*
 * Wraps std::string so that C strings may be null: construction, set and comparison take null as
 * empty text, and append ignores it.
 */
#pragma once

// An owned UTF-8 string.

#include <cstddef>
#include <cstring>
#include <string>

class SkString {
public:
    SkString() = default;
    explicit SkString(const char* text) : fStr(text ? text : "") {}
    // Copies exactly length bytes, so zero bytes inside are kept and no terminator is needed.
    SkString(const char* text, size_t length) : fStr(text ? std::string(text, length) : std::string()) {}
    explicit SkString(const std::string& text) : fStr(text) {}

    // The pointer holds only until the string is changed or destroyed.
    const char* c_str() const noexcept { return fStr.c_str(); }
    const char* data() const noexcept { return fStr.data(); }
    size_t size() const noexcept { return fStr.size(); }
    bool isEmpty() const noexcept { return fStr.empty(); }

    bool equals(const SkString& other) const noexcept { return fStr == other.fStr; }
    // Compares against the text up to its terminator.
    bool equals(const char* text) const noexcept { return fStr == (text ? text : ""); }
    bool operator==(const SkString& other) const noexcept { return equals(other); }
    bool operator!=(const SkString& other) const noexcept { return !equals(other); }

    void set(const char* text) { fStr = text ? text : ""; }
    void append(const char* text) { if (text) fStr += text; }

private:
    std::string fStr;
};
