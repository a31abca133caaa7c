/*
 * Calls down into low: with fixtureLowValue() at 4, it returns 5.
 */
#include "low/Low.h"
int fixtureCallsDown() { return fixtureLowValue() + 1; }
