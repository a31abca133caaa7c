/*
 * Holds an inline function returning 7, which needs no source file.
 */
#pragma once
inline int fixtureStray() { return 7; }
