// The committed typefaces are what their generator writes today.

#include "tests/support/GeneratedFiles.h"

#include <gtest/gtest.h>

namespace generated_fonts_test {

namespace
{

TEST(GeneratedFonts, generatorRewritesTheCommittedTypefacesByteForByte)
{
    expectGeneratorRewritesCommittedFiles({"tools/make_fonts.py", "resources/fonts"});
}

} // namespace

} // namespace generated_fonts_test
