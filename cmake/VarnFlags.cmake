# Flags for every target of the project.
#
# -ffp-contract=off: g++ would otherwise fuse a*b+c into FMA where the target
# allows it and change results that are defined bit for bit. Never fast-math:
# NaN, -0 and exact rounding are part of the behaviour.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Generic code targets x86-64 with SSE4.1. Translation units that must run on
# any x86-64 (the processor probe) take VARN_BASELINE_FLAGS on top.
set(VARN_GENERIC_ISA_FLAGS -msse4.1)
set(VARN_BASELINE_FLAGS -mno-sse3)
add_compile_options(${VARN_GENERIC_ISA_FLAGS})

# Our own code builds without warnings; JUCE gets its own recommended set.
set(VARN_WARNING_FLAGS -Wall -Wextra)

# Test executables' own code (fixtures, models, measurements) is compiled at
# -O1: the code under test comes from the libraries at the build's own level,
# and the tests, more than half of what the project compiles, build in two
# thirds of the time.
set(VARN_TEST_COMPILE_FLAGS -O1)

# Marks a target as our own code: warnings on.
function(varn_own_code target)
    target_compile_options(${target} PRIVATE ${VARN_WARNING_FLAGS})
endfunction()

# A library of our own from every .cpp in one folder (RECURSE: and in its
# subfolders; header-only while there is none); DEPS are linked publicly.
# UNITY compiles the folder in batches of sixteen sources: for the libraries
# over JUCE, whose every unit spends most of its time reading JUCE's headers,
# that cuts their compile time to under a third.
# Includes are rooted at the project root: "dsp/filters/QVLBiquadS.h".
function(varn_folder_library name folder)
    cmake_parse_arguments(ARG "RECURSE;UNITY" "" "DEPS" ${ARGN})
    if(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    endif()
    if(sources)
        add_library(${name} STATIC ${sources})
        if(ARG_UNITY)
            set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
        endif()
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        varn_own_code(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()
