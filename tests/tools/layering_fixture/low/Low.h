/*
 * Declares fixtureLowValue(); callers must link low/Low.cpp, where it is defined.
 */
#pragma once
int fixtureLowValue();
