/*
 * Includes a header of side from high without calling its function.
 */
#include "side/Side.h"
int fixture_SideUse_cpp() { return 0; }
