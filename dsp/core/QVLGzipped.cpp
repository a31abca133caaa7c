#include "dsp/core/QVLGzipped.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{

// Adding 16 to the window bits makes zlib expect and check the gzip wrapper.
constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr size_t kChunkBytes = 16384;
constexpr size_t kMaxZlibCount = std::numeric_limits<uInt>::max();

[[noreturn]] void throwSizeMismatch()
{
    throw std::runtime_error("QVLGzipped: kExpectedBytes does not match");
}

/** An inflate stream in gzip mode, ended on every exit. */
class GzipInflater
{
public:
    GzipInflater()
    {
        if (inflateInit2(&mStream, kGzipWindowBits) != Z_OK)
            throw std::bad_alloc();
    }
    ~GzipInflater() { inflateEnd(&mStream); }
    GzipInflater(GzipInflater const&) = delete;
    GzipInflater& operator=(GzipInflater const&) = delete;

    /**
        Inflates the member at source into out, which grows as needed; stops
        early once out holds more than limit bytes. Returns true when the
        member ended with a valid trailer.
    */
    bool run(unsigned char const* source, size_t sourceSize, std::vector<unsigned char>& out, size_t limit)
    {
        size_t consumed = 0;
        for (;;)
        {
            if (mStream.avail_in == 0 && consumed < sourceSize)
                feed(source, sourceSize, consumed);
            size_t produced = out.size();
            if (produced > limit)
                return false;
            out.resize(produced + kChunkBytes);
            mStream.next_out = out.data() + produced;
            mStream.avail_out = static_cast<uInt>(kChunkBytes);
            int result = inflate(&mStream, Z_NO_FLUSH);
            out.resize(out.size() - mStream.avail_out);
            if (result == Z_STREAM_END)
                return true;
            if (result == Z_MEM_ERROR)
                throw std::bad_alloc();
            // Z_BUF_ERROR here means the input ran out before the trailer.
            if (result != Z_OK)
                return false;
        }
    }

private:
    void feed(unsigned char const* source, size_t sourceSize, size_t& consumed)
    {
        size_t count = std::min(sourceSize - consumed, kMaxZlibCount);
        mStream.next_in = const_cast<unsigned char*>(source + consumed);
        mStream.avail_in = static_cast<uInt>(count);
        consumed += count;
    }

    z_stream mStream {};
};

} // namespace

void QVLGzipped(void* destination, size_t kExpectedBytes, const void* source, size_t sourceSize)
{
    if (sourceSize == 0)
    {
        if (kExpectedBytes != 0)
            throwSizeMismatch();
        return;
    }
    std::vector<unsigned char> inflated;
    GzipInflater inflater;
    bool complete = inflater.run(static_cast<unsigned char const*>(source), sourceSize, inflated, kExpectedBytes);
    if (!complete || inflated.size() != kExpectedBytes)
        throwSizeMismatch();
    if (kExpectedBytes != 0)
        std::memcpy(destination, inflated.data(), kExpectedBytes);
}
