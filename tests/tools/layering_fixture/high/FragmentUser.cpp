// Names low/Low.h in a macro defined before the fragment's inclusion.
#define FIXTURE_FRAGMENT_HEADER "low/Low.h"
#include "high/FragmentDown.inc"
int fixtureFragmentDownUser() { return 0; }
