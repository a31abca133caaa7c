// Includes low/Low.h through a macro, so expansion decides the header.
#define FIXTURE_HEADER "low/Low.h"
#include FIXTURE_HEADER
int fixture_MacroDown_cpp() { return 0; }
