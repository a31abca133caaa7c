#pragma once

// Helpers of the drawing description's tests: gzip data made in the test,
// environment variables set for one test's length.

#include <zlib.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

/** One gzip member holding `text`. */
inline std::string gzipped(std::string const& text, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream stream{};
    // 16 + window bits: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

/** Sets (or, with no value, removes) an environment variable and puts the old state back at the end. */
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, std::optional<std::string> const& value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mPrevious = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (mPrevious)
            ::setenv(mName.c_str(), mPrevious->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    std::string mName;
    std::optional<std::string> mPrevious;
};
