#include "ChainTables.h"

// The five transfer curves are generated data (4097 values each, committed as
// produced by their generator); until that output is in place they hold zeros.
// Constant-initialised, so readers may take them at any time.
const std::array<std::array<double, 4097>, 5> tapeTransferCurves{};
