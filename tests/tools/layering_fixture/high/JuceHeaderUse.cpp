/*
 * Includes JuceHeader.h in angle brackets and uses nothing from it.
 */
#include <JuceHeader.h>
int fixture_JuceHeaderUse_cpp() { return 0; }
