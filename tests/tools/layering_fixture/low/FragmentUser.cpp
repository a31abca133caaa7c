// Names high/High.h in a macro defined before the fragment's inclusion.
#define FIXTURE_FRAGMENT_HEADER "high/High.h"
#include "low/FragmentUp.inc"
int fixtureFragmentUser() { return 0; }
