/*
 * Registers the shared test environment during static initialisation, before tests run.
 */
#include "tests/plugin/processor/ProcessorFixture.h"

namespace processor_environment {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);
}

} // namespace processor_environment
