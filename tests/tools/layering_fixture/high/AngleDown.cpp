/*
 * Includes low/Low.h from a file in high, using angle brackets.
 */
#include <low/Low.h>
int fixture_AngleDown_cpp() { return 0; }
