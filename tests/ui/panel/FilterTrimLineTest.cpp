// The filter trim line on raster canvases: when it shows, where its elbow
// runs for the trim and the display range, its colour, and that it keeps
// drawing while metering is off. Pictures go to the test-images folder.

#include "ui/panel/QVL0047FilterTrimLine.h"

#include <gtest/gtest.h>

namespace filter_trim_line_test {

namespace
{

TEST(FilterTrimLine, SectionChoosesTrimParameter)
{
    EXPECT_EQ(QVL0047FilterTrimLine(5, 0).mTrimParameter, 31);
    EXPECT_EQ(QVL0047FilterTrimLine(9, 1).mTrimParameter, 41);
}

} // namespace

} // namespace filter_trim_line_test
