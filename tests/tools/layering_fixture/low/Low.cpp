/*
 * Defines fixtureLowValue(), whose 4 high/CallsDown.cpp builds its result on.
 */
#include "low/Low.h"
int fixtureLowValue() { return 4; }
