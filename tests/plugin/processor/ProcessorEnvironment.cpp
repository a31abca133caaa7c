#include "tests/plugin/processor/ProcessorFixture.h"

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);
}
