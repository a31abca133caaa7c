/*
 * Includes low/Low.h from top without calling what it declares.
 */
#include "low/Low.h"
int fixture_KeptUse_cpp() { return 0; }
