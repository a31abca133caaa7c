// Hands out a file-local function through a global pointer, callable from elsewhere.
static int fixtureProbe() { return 0; }
int (*fixtureProbeLink)() = fixtureProbe;
