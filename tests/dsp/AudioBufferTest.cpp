/*
 * Checks the layout and ownership of the multi-channel sample buffer. An owning buffer keeps its
 * channels one after another in a single storage block, a stride apart, with a pointer per
 * channel; a view has pointers into another buffer and no storage. The tests follow both kinds
 * through construction, allocation, assignment and copying, and look at the state left behind when
 * an allocation fails. Exact strides depend on the alignment of the installed vector kernels, so
 * the stride test fixes that set first and the others read the current one.
 */
#include "dsp/buffers/QVLAudioBuffer.h"

#include "vector/QVLSelection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace audio_buffer_test {

namespace
{

// A channel step of at least the sample count keeps all values distinct: with 100, channel 1
// sample 3 holds 103, so a mixed-up channel or offset shows.
template <typename T>
void fillWithIndex(QVLAudioBuffer<T>& buffer, T channelStep)
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        for (uint32_t i = 0; i < buffer.numSamples; ++i)
            buffer.channels[c][i] = static_cast<T>(c) * channelStep + static_cast<T>(i);
}

bool isAligned(void const* p, unsigned int alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

/** Runs with the 16-byte reference kernel set installed, so strides are known. */
class AudioBufferAt16Bytes : public testing::Test
{
protected:
    // The kernel set is global state. A failed assertion here skips the test body, which would
    // otherwise compare strides for an unknown alignment.
    void SetUp() override { ASSERT_TRUE(vQVL_vSSETestInit(5, false)); }
    // Puts the kernel set back, so later tests do not run with the one installed here.
    void TearDown() override { ASSERT_TRUE(vQVL_wrapperReset()); }
};

} // namespace

// Sixteen bytes hold four floats or two doubles, so 5 samples need a stride of 8 floats or 6
// doubles. Exact multiples such as 8 gain no padding.
TEST_F(AudioBufferAt16Bytes, StrideRoundsUpToWholeAlignmentUnits)
{
    ASSERT_EQ(vQVL_currentSIMD->getAlignment(), 16u);
    struct Case
    {
        uint32_t samples, floatStride, doubleStride;
    };
    for (Case c : {Case{5, 8, 6}, Case{1, 4, 2}, Case{4, 4, 4}, Case{8, 8, 8}, Case{9, 12, 10}})
    {
        SCOPED_TRACE(testing::Message() << c.samples << " samples");
        QVLAudioBuffer<float> f(3, c.samples);
        QVLAudioBuffer<double> d(3, c.samples);
        EXPECT_EQ(f.stride, c.floatStride);
        EXPECT_EQ(d.stride, c.doubleStride);
        EXPECT_EQ(f.numSamples, c.samples);
        EXPECT_EQ(f.storage.size(), 3 * c.floatStride);
        EXPECT_EQ(d.storage.size(), 3 * c.doubleStride);
        for (uint32_t ch = 0; ch < 3; ++ch)
        {
            // Channels follow each other without further gaps, so an aligned start and a
            // whole-unit stride align every channel.
            EXPECT_EQ(f.channels[ch], f.storage.data() + ch * c.floatStride);
            EXPECT_EQ(d.channels[ch], d.storage.data() + ch * c.doubleStride);
            EXPECT_TRUE(isAligned(f.channels[ch], 16));
            EXPECT_TRUE(isAligned(d.channels[ch], 16));
        }
    }
}

TEST(AudioBuffer, AllocateZeroesAndReplacesTheStorage)
{
    QVLAudioBuffer<double> buffer(2, 6);
    // Writes non-zero samples first, so that zeros after the new allocation cannot be left over
    // from the old one.
    fillWithIndex(buffer, 100.0);
    buffer.allocate(40);
    EXPECT_EQ(buffer.numSamples, 40u);
    // Only a lower limit is checked, because the exact stride depends on the alignment in use.
    EXPECT_GE(buffer.stride, 40u);
    for (uint32_t c = 0; c < 2; ++c)
    {
        EXPECT_TRUE(isAligned(buffer.channels[c], vQVL_currentSIMD->getAlignment()));
        for (uint32_t i = 0; i < 40; ++i)
            EXPECT_EQ(buffer.channels[c][i], 0.0);
    }
}

TEST(AudioBuffer, ZeroSamplesWithChannelsFailsWithTheArrayBoundsText)
{
    // Compares the message as well as the type, so an out_of_range thrown elsewhere with another
    // text does not pass.
    auto expectBoundsError = [](auto&& action) {
        try
        {
            action();
            ADD_FAILURE() << "no exception";
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_EQ(std::string(e.what()), "QVLArray::at() : index is out of range");
        }
    };
    expectBoundsError([] { QVLAudioBuffer<float> buffer(2, 0); });

    // Starts with real storage, so the checks after the failed call can tell a cleared buffer from
    // one still holding old pointers.
    QVLAudioBuffer<float> buffer(2, 16);
    expectBoundsError([&] { buffer.allocate(0); });
    // Left empty rather than pointing into released storage.
    EXPECT_EQ(buffer.numSamples, 0u);
    EXPECT_TRUE(buffer.storage.empty());
    EXPECT_EQ(buffer.channels, (std::vector<float*>{nullptr, nullptr}));

    // Without channels there is no element to look up, so zero samples are accepted.
    EXPECT_NO_THROW(QVLAudioBuffer<float>(0, 0));
}

TEST(AudioBuffer, ChannelCountAloneGivesAnEmptyBufferToAllocateLater)
{
    QVLAudioBuffer<double> buffer(3);
    EXPECT_EQ(buffer.numChannels, 3u);
    EXPECT_EQ(buffer.numSamples, 0u);
    EXPECT_TRUE(buffer.storage.empty());
    EXPECT_EQ(buffer.channels, (std::vector<double*>(3, nullptr)));

    buffer.allocate(10);
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(buffer.channels[c], buffer.storage.data() + c * buffer.stride);
}

// The range is half open: 1 to 3 selects channels 1 and 2. A view reports zero samples although
// its pointers lead to real data, and it relies on the source to keep that data alive.
TEST(AudioBuffer, ViewPointsIntoTheSourceChannels)
{
    QVLAudioBuffer<float> source(4, 5);
    QVLAudioBuffer<float> view(source, QVLRange<uint32_t>{1, 3});
    EXPECT_EQ(view.numChannels, 2u);
    EXPECT_EQ(view.numSamples, 0u);
    EXPECT_EQ(view.stride, source.stride);
    EXPECT_TRUE(view.storage.empty());
    EXPECT_EQ(view.channels, (std::vector<float*>{source.channels[1], source.channels[2]}));

    QVLAudioBuffer<float> none(source, QVLRange<uint32_t>{2, 2});
    EXPECT_EQ(none.numChannels, 0u);
    EXPECT_TRUE(none.channels.empty());
}

// The source has two channels, so 1 to 3 ends too late and 2 to 1 runs backwards. The range 3 to 3
// is empty but starts past the end, unlike the accepted 2 to 2 on four channels above.
TEST(AudioBuffer, ViewRangeOutsideTheSourceIsRefused)
{
    QVLAudioBuffer<float> source(2, 5);
    for (QVLRange<uint32_t> range : {QVLRange<uint32_t>{1, 3}, QVLRange<uint32_t>{2, 1}, QVLRange<uint32_t>{3, 3}})
        EXPECT_THROW(QVLAudioBuffer<float>(source, range), std::out_of_range) << range.first << ".." << range.second;
}

TEST(AudioBuffer, AssignmentOfAnOwningBufferCopiesIntoOwnStorage)
{
    QVLAudioBuffer<double> source(2, 7);
    fillWithIndex(source, 100.0);

    // Starts with another shape on purpose, so the assignment has to replace both the channel
    // count and the sample count.
    QVLAudioBuffer<double> assigned(5, 3);
    assigned = source;
    QVLAudioBuffer<double> constructed(source);
    for (auto* copy : {&assigned, &constructed})
    {
        EXPECT_EQ(copy->numChannels, 2u);
        EXPECT_EQ(copy->numSamples, 7u);
        EXPECT_EQ(copy->stride, source.stride);
        ASSERT_EQ(copy->channels.size(), 2u);
        for (uint32_t c = 0; c < 2; ++c)
        {
            // The pointers must lead into the copy's own block; copied as they are, they would
            // still point at the source.
            EXPECT_EQ(copy->channels[c], copy->storage.data() + c * copy->stride);
            for (uint32_t i = 0; i < 7; ++i)
                EXPECT_EQ(copy->channels[c][i], source.channels[c][i]);
        }
    }
    // A later write to the source must not show in the copy, where this sample was 0.
    source.channels[0][0] = -1.0;
    EXPECT_EQ(assigned.channels[0][0], 0.0);
}

TEST(AudioBuffer, AssignmentOfAViewGivesAnotherView)
{
    QVLAudioBuffer<float> source(4, 5);
    QVLAudioBuffer<float> view(source, QVLRange<uint32_t>{1, 4});
    // Owns storage before the assignment, which has to be dropped when the buffer becomes a view.
    QVLAudioBuffer<float> copy(2, 9);
    copy = view;
    EXPECT_TRUE(copy.storage.empty());
    EXPECT_EQ(copy.numChannels, 3u);
    EXPECT_EQ(copy.channels, view.channels);
}

TEST(AudioBuffer, CopyFromMapsChannelsByCount)
{
    struct Case
    {
        // The list is indexed by destination channel and names the source channel expected there.
        uint32_t destination, source;
        std::vector<int> expectedSourceChannel; // -1: left untouched
    };
    std::vector<Case> const cases = {
        {2, 2, {0, 1}},
        {2, 1, {0, 0}},
        {4, 1, {0, 0, 0, 0}},
        {2, 3, {0, 1}},
        {3, 2, {0, 1, -1}},
        {1, 1, {0}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " into " << c.destination);
        QVLAudioBuffer<float> source(c.source, 8);
        fillWithIndex(source, 100.0f);
        QVLAudioBuffer<float> destination(c.destination, 8);
        // Source samples are never negative, so -7 marks every place the copy did not write.
        for (uint32_t ch = 0; ch < c.destination; ++ch)
            std::fill(destination.channels[ch], destination.channels[ch] + 8, -7.0f);

        // Copies 6 of 8 samples, so samples 6 and 7 must keep the marker in every channel. A
        // single source channel goes to all destinations, surplus source channels are dropped, and
        // with two into three the last destination stays untouched.
        destination.copyFrom(source, 6);
        for (uint32_t ch = 0; ch < c.destination; ++ch)
        {
            int const from = c.expectedSourceChannel[ch];
            for (uint32_t i = 0; i < 8; ++i)
            {
                float const expected = (from < 0 || i >= 6) ? -7.0f : source.channels[from][i];
                EXPECT_EQ(destination.channels[ch][i], expected) << "channel " << ch << " sample " << i;
            }
        }
    }
}

} // namespace audio_buffer_test
