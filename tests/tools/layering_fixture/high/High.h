/*
 * Holds a function returning 3; inline lets several sources include it.
 */
#pragma once
inline int fixtureHigh() { return 3; }
