# Runs cmake/VarnJucePatches.cmake as a script on a small source with CR LF
# line ends, as JUCE's are, and a table of patches: the right one applies and
# gives LF lines; each way a patch can miss its source (a context line that
# differs, the change already made, no diff at all, no source) stops the step
# with a message that names the patch or the source and quotes the tool.
#
#   cmake -DVARN_PATCHES_MODULE=<module> -DWORK_DIR=<folder> -P JucePatchesTest.cmake

cmake_minimum_required(VERSION 3.25)

set(lines first second third fourth fifth sixth seventh)
list(JOIN lines "\r\n" source)
string(APPEND source "\r\n")
string(REPLACE "fourth" "fourth, patched" patched "${source}")
string(REPLACE "\r\n" "\n" patched "${patched}")

# A preamble, as our patches have, then one hunk over the whole source.
set(right_patch [=[
Changes the fourth line.

--- a/source.cpp
+++ b/source.cpp
@@ -1,7 +1,7 @@
 first
 second
 third
-fourth
+fourth, patched
 fifth
 sixth
 seventh
]=])

# Each case: name, what replaces "first" in the source (or "-" for no
# source), the patch, and what the message must say ("" when it applies).
# "first, moved" changes only the outermost context line, which patch's
# default fuzz would let through.
set(cases
    applies "first" "${right_patch}" ""
    context_differs "first, moved" "${right_patch}" "does not apply.*Hunk #1 FAILED"
    already_applied "first" "REAPPLY" "does not apply.*previously applied"
    not_a_diff "first" "Changes nothing.\n" "does not apply.*Only garbage"
    no_source "-" "${right_patch}" "does not exist: is JUCE 7.0.5 installed")

set(failures 0)
file(REMOVE_RECURSE "${WORK_DIR}")
while(cases)
    list(POP_FRONT cases name first patch expected)
    set(dir "${WORK_DIR}/${name}")
    set(source_file "${dir}/source.cpp")
    set(patch_file "${dir}/source.patch")
    set(output "${dir}/patched/source.cpp")
    if(first STREQUAL "-")
        file(MAKE_DIRECTORY "${dir}")
    elseif(patch STREQUAL "REAPPLY")
        file(WRITE "${source_file}" "${patched}")
        set(patch "${right_patch}")
    else()
        string(REPLACE "first" "${first}" case_source "${source}")
        file(WRITE "${source_file}" "${case_source}")
    endif()
    file(WRITE "${patch_file}" "${patch}")

    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DVARN_JUCE_SOURCE=${source_file} -DVARN_PATCH=${patch_file}
                -DVARN_PATCHED=${output} -P "${VARN_PATCHES_MODULE}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE said
        ERROR_VARIABLE said)

    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: the right patch did not apply:\n${said}")
        else()
            file(READ "${output}" got)
            if(NOT got STREQUAL patched)
                message(SEND_ERROR "${name}: the patched file reads\n${got}\ninstead of\n${patched}")
            endif()
        endif()
    else()
        # CMake indents a message and may break its lines: compare it joined.
        string(REGEX REPLACE "[ \t\r\n]+" " " said_joined "${said}")
        if(result EQUAL 0)
            message(SEND_ERROR "${name}: applying did not fail")
        elseif(NOT said_joined MATCHES "${expected}")
            message(SEND_ERROR "${name}: the message does not match '${expected}':\n${said}")
        elseif(NOT said_joined MATCHES "${patch_file}")
            message(SEND_ERROR "${name}: the message does not name ${patch_file}:\n${said}")
        elseif(EXISTS "${output}")
            message(SEND_ERROR "${name}: a patched file was left at ${output}")
        endif()
    endif()
endwhile()

# The same patch applied again leaves the output untouched, so configuring
# again recompiles nothing.
set(output "${WORK_DIR}/applies/patched/source.cpp")
execute_process(COMMAND touch -d @1000000000 "${output}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -DVARN_JUCE_SOURCE=${WORK_DIR}/applies/source.cpp
            -DVARN_PATCH=${WORK_DIR}/applies/source.patch -DVARN_PATCHED=${output} -P "${VARN_PATCHES_MODULE}"
    RESULT_VARIABLE result)
file(TIMESTAMP "${output}" stamp "%s" UTC)
if(NOT result EQUAL 0 OR NOT stamp STREQUAL "1000000000")
    message(SEND_ERROR "applying again rewrote ${output} (result ${result}, time ${stamp})")
endif()
