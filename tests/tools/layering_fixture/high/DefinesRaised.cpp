/*
 * Defines fixtureRaised() here in high, though low/DeclLow.h declares it.
 */
#include "low/DeclLow.h"
int fixtureRaised() { return 8; }
