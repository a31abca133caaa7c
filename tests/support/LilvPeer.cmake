# An LV2 plug-in hosted through lilv (Debian's liblilv-dev): the benchmarks'
# peer effects and the end-to-end tests' raw LV2 host (tests/support/LilvPeer.h).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET GLOBAL lilv-0)
add_library(varn_test_lilv_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/LilvPeer.cpp)
target_include_directories(varn_test_lilv_peer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(varn_test_lilv_peer PUBLIC PkgConfig::LILV)
varn_own_code(varn_test_lilv_peer)
