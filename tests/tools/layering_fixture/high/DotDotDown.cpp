/*
 * Reaches low/Low.h through a parent-relative path instead of a rooted one.
 */
#include "../low/Low.h"
int fixture_DotDotDown_cpp() { return 0; }
