/*
 * Runs the command-line tools lv2ls and lv2info on the built LV2 bundle and searches their printed
 * text for the plug-in's URI, name and audio port symbols.
 */
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace lilv_tools_test {

namespace
{
/** Runs one of Debian's lilv tools with LV2_PATH pointing at the build's LV2 folder; returns its output. */
std::string runWithBuiltLv2Path(std::string const& command)
{
    auto const folder = builtLv2Bundle().getParentDirectory().getFullPathName().toStdString();
    // The quotes keep a folder with spaces in one piece, and 2>&1 puts a tool's error text into
    // the output that failed expectations print.
    std::string const line = "LV2_PATH='" + folder + "' " + command + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), pclose);
    std::string output;
    if (!pipe)
        return output;
    std::array<char, 4096> chunk{};
    // A read of 0 bytes, at end of output or on error, ends the loop; n limits the append to the
    // bytes just read.
    while (auto n = std::fread(chunk.data(), 1, chunk.size(), pipe.get()))
        output.append(chunk.data(), n);
    return output;
}
} // namespace

TEST(LilvTools, ListAndDescribeTheBuiltBundle)
{
    auto const uris = runWithBuiltLv2Path("lv2ls");
    ASSERT_NE(uris.find(VARN_TEST_LV2_URI), std::string::npos) << uris;

    auto const info = runWithBuiltLv2Path(std::string("lv2info ") + VARN_TEST_LV2_URI);
    // The run of spaces is lv2info's column padding and must match exactly.
    EXPECT_NE(info.find("Name:              Varn"), std::string::npos) << info;
    for (char const* port : {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"})
        EXPECT_NE(info.find(port), std::string::npos) << port << "\n" << info;
}

} // namespace lilv_tools_test
