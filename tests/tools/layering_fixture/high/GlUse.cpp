/*
 * Includes the OpenGL header without calling any function from it.
 */
#include <GL/gl.h>
int fixture_GlUse_cpp() { return 0; }
