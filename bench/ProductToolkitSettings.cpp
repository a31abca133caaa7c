// The product's constants handed to the widget toolkit before the benchmarks
// run, as the editor hands them before it builds anything.

// Included first, so that its tables are initialised before the install below.
#include "definitions/ProductTables.h"
#include "ui/controls/WMKProductToolkitSettings.h"

namespace product_toolkit_settings {

namespace
{

bool const installed = (juce::installProductToolkitSettings(), true);

} // namespace

} // namespace product_toolkit_settings
