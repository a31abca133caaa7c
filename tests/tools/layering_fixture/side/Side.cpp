/*
 * Wraps the inline fixtureSide() in an ordinary function, which returns 6.
 */
#include "side/Side.h"
int fixtureSideValue() { return fixtureSide(); }
