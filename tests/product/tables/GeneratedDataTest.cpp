// The committed generated data is what its generator writes today: each
// generator runs through its own #! line into a temporary folder, and every
// file it writes must equal the committed one byte for byte; a committed file
// in a generator's output folder that it no longer writes is stale.

#include "tests/product/tables/SourceTreeFiles.h"
#include "tests/support/GeneratorRun.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace generated_data_test {

namespace
{

namespace fs = std::filesystem;

/** The regular files under a folder (or the file itself), relative to base. */
std::set<fs::path> filesAt(fs::path const& place, fs::path const& base)
{
    std::set<fs::path> files;
    if (fs::is_regular_file(place))
        files.insert(place.lexically_relative(base));
    else if (fs::is_directory(place))
        for (auto const& entry : fs::recursive_directory_iterator(place))
            if (entry.is_regular_file())
                files.insert(entry.path().lexically_relative(base));
    return files;
}

struct Generator
{
    const char* script;
    /** What the generator writes, relative to the source root: a folder of files or one file. */
    const char* output;
};

void PrintTo(Generator const& generator, std::ostream* os)
{
    *os << generator.script;
}

const Generator kGenerators[] = {
    {"tools/make_chain_tables.py", "resources/tables"},
    {"tools/make_title_outlines.py", "resources/title_outlines.json"},
};

class GeneratedData : public testing::TestWithParam<Generator>
{
};

TEST_P(GeneratedData, generatorRewritesTheCommittedFilesByteForByte)
{
    auto const& generator = GetParam();
    TemporaryFolder const temporary;
    fs::path const target = temporary.path() / generator.output;
    fs::create_directories(target.parent_path());

    ASSERT_EQ(runScript(sourceTreePath(generator.script), target), "exit status 0") << generator.script;

    auto const written = filesAt(target, temporary.path());
    ASSERT_FALSE(written.empty()) << generator.script << " wrote nothing to " << generator.output;
    for (auto const& file : written)
    {
        if (!fs::is_regular_file(sourceTreePath(file)))
        {
            ADD_FAILURE() << file.string() << " is written by " << generator.script << " but not committed";
            continue;
        }
        EXPECT_EQ(firstDifference(wholeFile(sourceTreePath(file)), wholeFile(temporary.path() / file)), "")
            << file.string() << " differs from what " << generator.script << " writes";
    }
    for (auto const& file : filesAt(sourceTreePath(generator.output), sourceTreeRoot()))
        EXPECT_TRUE(written.contains(file)) << file.string() << " is committed but " << generator.script
                                            << " no longer writes it";
}

INSTANTIATE_TEST_SUITE_P(Tools, GeneratedData, testing::ValuesIn(kGenerators),
                         [](auto const& info) { return fs::path(info.param.script).stem().string(); });

} // namespace

} // namespace generated_data_test
