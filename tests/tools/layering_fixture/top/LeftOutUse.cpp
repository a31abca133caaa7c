/*
 * Includes side/Side.h from top without calling what it defines.
 */
#include "side/Side.h"
int fixture_LeftOutUse_cpp() { return 0; }
