// The committed tables and title outlines are what their generators write today.

#include "tests/support/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace generated_data_test {

namespace
{

const Generator kGenerators[] = {
    {"tools/make_chain_tables.py", "resources/tables"},
    {"tools/make_title_outlines.py", "resources/title_outlines.json"},
};

class GeneratedData : public testing::TestWithParam<Generator>
{
};

TEST_P(GeneratedData, generatorRewritesTheCommittedFilesByteForByte)
{
    expectGeneratorRewritesCommittedFiles(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tools, GeneratedData, testing::ValuesIn(kGenerators),
                         [](auto const& info) { return std::filesystem::path(info.param.script).stem().string(); });

} // namespace

} // namespace generated_data_test
