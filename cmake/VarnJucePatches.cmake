# Applies one of our patches to an installed JUCE source file and writes the
# result into the build folder, at configure time.
#
# In a CMake project, after include(VarnJucePatches):
#   varn_patch_juce_source(<JUCE source> <patch> <patched output>)
# re-runs the configure step when the patch or the JUCE source changes.
# As a script (the tests run it so):
#   cmake -DVARN_JUCE_SOURCE=<file> -DVARN_PATCH=<file> -DVARN_PATCHED=<file>
#         -P cmake/VarnJucePatches.cmake
# Paths are absolute. A patch that does not apply exactly stops with a
# FATAL_ERROR that names it and quotes the patch tool.
#
# The tool is GNU patch: it reads the file to patch and writes the result at
# paths we give it, whichever folder the build is in. `git apply` patches in
# place the path that the patch names, resolved against the git work tree it
# runs in (and from a subfolder skips paths outside it), so it would need a
# copy of JUCE's folder layout and would behave differently inside and outside
# a clone.
# Applied exactly: no fuzz (every context line must match, so another JUCE
# release fails instead of taking our change somewhere near), rejects
# discarded, and --forward, since in batch mode patch would otherwise take a
# patch that is already in the source for a reversed one and undo it.

find_program(VARN_PATCH_PROGRAM patch)

function(varn_patch_juce_source source patch_file output)
    if(NOT VARN_PATCH_PROGRAM)
        message(FATAL_ERROR "Applying ${patch_file} needs GNU patch (Debian's package patch, which scripts/setup installs).")
    endif()
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "${patch_file} patches ${source}, which does not exist: is JUCE 7.0.5 installed (Debian's juce-modules-source)?")
    endif()
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}" "${patch_file}")
    endif()

    # JUCE's sources end their lines with CR LF and our patches with LF alone:
    # the patch applies to a copy with LF line ends (CMake's file(READ) drops
    # the CRs as it is; the replace does not leave it to that).
    file(READ "${source}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    set(original "${output}.original")
    set(patched "${output}.patched")
    file(WRITE "${original}" "${text}")
    execute_process(
        COMMAND "${VARN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=- --no-backup-if-mismatch
                "--input=${patch_file}" "--output=${patched}" "${original}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE report
        ERROR_VARIABLE report)
    file(REMOVE "${original}")
    if(NOT result EQUAL 0)
        file(REMOVE "${patched}")
        # Indented, so that CMake prints the tool's lines as they are.
        string(STRIP "${report}" report)
        string(REPLACE "\n" "\n    " report "    ${report}")
        message(FATAL_ERROR "The patch\n  ${patch_file}\ndoes not apply to JUCE's\n  ${source}\n"
                            "(the patch is made for JUCE 7.0.5). ${VARN_PATCH_PROGRAM} said:\n${report}")
    endif()
    # Patch leaves its output readable by its owner alone; the copy keeps the mode.
    file(CHMOD "${patched}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # Rewritten only when it changes, so that configuring again recompiles nothing.
    file(COPY_FILE "${patched}" "${output}" ONLY_IF_DIFFERENT)
    file(REMOVE "${patched}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
    varn_patch_juce_source("${VARN_JUCE_SOURCE}" "${VARN_PATCH}" "${VARN_PATCHED}")
endif()
