/*
 * Includes an .ipp file from high; its own function returns 0.
 */
#include "high/IppDown.ipp"
int fixture_IppUser_cpp() { return 0; }
