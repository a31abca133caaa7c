/*
 * Includes Unowned.h by bare name, with no folder in front.
 */
#include "Unowned.h"
int fixture_UnownedGenerated_cpp() { return 0; }
