/*
 * Calls fixtureRaised(), declared in low but defined in high, and returns 9.
 */
#include "low/DeclLow.h"
int fixtureCallsRaised() { return fixtureRaised() + 1; }
