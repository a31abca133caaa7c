/*
 * Includes an .ipp file from its own folder and returns 0.
 */
#include "low/IppUp.ipp"
int fixture_IppUser_cpp() { return 0; }
