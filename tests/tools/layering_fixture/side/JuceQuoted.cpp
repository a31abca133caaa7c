/*
 * Includes juce_core's header in quotes and uses nothing from it.
 */
#include "juce_core/juce_core.h"
int fixture_side_JuceQuoted_cpp() { return 0; }
