/*
 * Holds an inline function returning 6, which side/Side.cpp calls.
 */
#pragma once
inline int fixtureSide() { return 6; }
