// The product's constants handed to the widget toolkit before any test runs,
// as the editor hands them before it builds anything: test executables that
// build toolkit objects without an editor link this object.

#include "ui/controls/WMKProductToolkitSettings.h"

#include <gtest/gtest.h>

namespace
{

class ProductToolkitSettings : public ::testing::Environment
{
public:
    void SetUp() override { juce::installProductToolkitSettings(); }
};

auto* const environment = ::testing::AddGlobalTestEnvironment(new ProductToolkitSettings);

} // namespace
