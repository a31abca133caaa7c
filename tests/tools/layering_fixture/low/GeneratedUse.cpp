/*
 * Includes FixtureGenerated.h by bare name, with no folder in front.
 */
#include "FixtureGenerated.h"
int fixture_GeneratedUse_cpp() { return 0; }
