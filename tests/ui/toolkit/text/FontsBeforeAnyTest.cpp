// Typefaces are kept for the process, so the installed fonts go in before any
// test of this executable runs: a test that makes a widget first (a close
// button, a menu row) would otherwise fix the system's fonts for every later
// text test in the same shard.

#include "tests/ui/toolkit/text/InstalledFonts.h"

#include <gtest/gtest.h>

namespace fonts_before_any_test {

class InstalledFontsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { installed_fonts::installFonts(); }
};

auto* const environment = ::testing::AddGlobalTestEnvironment(new InstalledFontsEnvironment);

} // namespace fonts_before_any_test
