/*
 * Includes high/High.h from a file in low, using angle brackets.
 */
#include <high/High.h>
int fixture_AngleUp_cpp() { return 0; }
