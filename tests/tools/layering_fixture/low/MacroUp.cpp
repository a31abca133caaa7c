// Includes high/High.h through a macro, so expansion decides the header.
#define FIXTURE_HEADER "high/High.h"
#include FIXTURE_HEADER
int fixture_MacroUp_cpp() { return 0; }
