/*
 * Holds an inline function returning 5, one folder further down inside low.
 */
#pragma once
inline int fixtureDeep() { return 5; }
