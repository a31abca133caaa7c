#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace juce_library_test {

// The shared JUCE library links and its core runs: a gzip round trip through
// the system zlib that JUCE is configured to use.
TEST(JuceLibrary, GzipRoundTripThroughSystemZlib)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream gz(compressed, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gz.writeString("Varn");
    }
    juce::MemoryInputStream source(compressed.getData(), compressed.getDataSize(), false);
    juce::GZIPDecompressorInputStream gunzip(&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    EXPECT_EQ(gunzip.readString(), juce::String("Varn"));
}

} // namespace juce_library_test
