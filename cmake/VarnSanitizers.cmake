# Sanitizer builds. Included after JUCE's library is defined, so that the
# AddressSanitizer build compiles JUCE exactly as the main build does (ASan and
# UBSan need no instrumentation in a library to check its callers), and with
# the same build type and flags the compiler cache hands both builds the same
# JUCE objects. ThreadSanitizer is different: the plug-in state it checks lives
# in JUCE's XML and string classes, whose accesses it sees only when JUCE is
# instrumented too, so the ThreadSanitizer build compiles JUCE once more.
if(VARN_SANITIZE AND VARN_TSAN)
    message(FATAL_ERROR "VARN_SANITIZE and VARN_TSAN cannot be combined")
endif()
# Our own code is compiled without optimisation under AddressSanitizer (the
# checks need none, and it compiles in half the time) and at -O1 under
# ThreadSanitizer, the level its authors advise; the kernels' own per-file
# optimisation still applies.
if(VARN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O0)
    set(VARN_TEST_COMPILE_FLAGS -O0)
    add_link_options(-fsanitize=address,undefined)
endif()
if(VARN_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
    add_link_options(-fsanitize=thread)
    target_compile_options(varn_juce PRIVATE -fsanitize=thread -fno-omit-frame-pointer -O1)
endif()
# Sanitizer reports need line tables only; full debug information roughly
# doubles the compile time of the large test and library units.
if(VARN_SANITIZE OR VARN_TSAN)
    add_compile_options(-g1)
endif()
