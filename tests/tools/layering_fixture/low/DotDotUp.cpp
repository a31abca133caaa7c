/*
 * Climbs from low into high through a parent-relative include path.
 */
#include "../high/High.h"
int fixture_DotDotUp_cpp() { return 0; }
