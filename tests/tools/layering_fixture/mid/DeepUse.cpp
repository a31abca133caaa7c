/*
 * Includes a header from low's nested folder, not from low itself.
 */
#include "low/deeper/Deep.h"
int fixture_DeepUse_cpp() { return 0; }
