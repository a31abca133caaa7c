// Not yet written: the start-up selection. Defines the current-kernel pointer so the library links.
#include "QVLSIMD.h"

QVLSIMD* vQVL_currentSIMD = nullptr;

QVLSIMD::~QVLSIMD() = default;
