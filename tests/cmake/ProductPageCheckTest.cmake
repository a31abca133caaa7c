# Configures a tiny project that sets VARN_PRODUCT_PAGE_URL as the product's
# definitions do and runs the product page check on it, once per address: an
# address with the lower-case word "varn" configures; one without it (another
# word, the word in capitals) stops the configure step with a message that
# names the address and says why.
#
#   cmake -DVARN_CMAKE_MODULES=<the project's cmake folder> -DWORK_DIR=<folder> -P ProductPageCheckTest.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/source/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.25)
project(product_page_check NONE)
list(APPEND CMAKE_MODULE_PATH \"${VARN_CMAKE_MODULES}\")
set(VARN_PRODUCT_PAGE_URL \"https://www.example.com/varn\" CACHE STRING \"Address of the product page\")
include(VarnProductPage)
varn_check_product_page_url(\"\${VARN_PRODUCT_PAGE_URL}\")
")

# Each case: name, address, whether configuring succeeds.
set(cases
    default "https://www.example.com/varn" YES
    word_in_host "https://varn.example.org" YES
    word_in_link_marker "https://example.org/varn-wow/" YES
    other_word "https://www.example.com/product" NO
    capitals "https://www.example.com/VARN" NO
    empty "" NO)

set(index 0)
while(cases)
    list(POP_FRONT cases name address succeeds)
    math(EXPR index "${index} + 1")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/source" -B "${WORK_DIR}/build-${index}"
                "-DVARN_PRODUCT_PAGE_URL=${address}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE said
        ERROR_VARIABLE said)
    # CMake indents a message and may break its lines: compare it joined.
    string(REGEX REPLACE "[ \t\r\n]+" " " said_joined "${said}")
    if(succeeds)
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: \"${address}\" was refused:\n${said}")
        endif()
    elseif(result EQUAL 0)
        message(SEND_ERROR "${name}: \"${address}\" configured")
    elseif(NOT said_joined MATCHES "VARN_PRODUCT_PAGE_URL is \"${address}\", which does not contain the lower-case word \"varn\"")
        message(SEND_ERROR "${name}: the message does not name the address and the word:\n${said}")
    endif()
endwhile()
