// The unit that makes the test executables' precompiled headers (tests/CMakeLists.txt).
