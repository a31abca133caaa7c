#pragma once

// The fixture of the GL cases that drive the test editor on the test thread.

#include "tests/ui/toolkit/render/PaintHarness.h"

#include <gtest/gtest.h>

namespace paint_harness
{

/** A test case over a Rig; fails at once when no GL context could be made. */
class RigTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rig.valid()) << "no EGL surfaceless context"; }

    Rig rig;
};

} // namespace paint_harness
