/*
 * Includes a header from stray without calling the function inside.
 */
#include "stray/Stray.h"
int fixture_StrayUse_cpp() { return 0; }
