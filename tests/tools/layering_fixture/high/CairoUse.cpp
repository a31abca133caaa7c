/*
 * Includes cairo's own header without calling anything that it declares.
 */
#include <cairo/cairo.h>
int fixture_CairoUse_cpp() { return 0; }
