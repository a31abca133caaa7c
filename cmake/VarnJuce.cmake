# JUCE's modules, compiled once into one static library (varn_juce) that the
# plug-in targets and every test executable link.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

# The ThreadSanitizer build compiles JUCE instrumented and builds only the
# cross-thread tests (plug-in state, toolkit records, painting and compositing
# on the render thread): it takes the modules those reach and no plug-in hosting.
set(VARN_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_audio_basics
    juce::juce_audio_processors
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_opengl)
if(VARN_TSAN)
    set(VARN_JUCE_PLUGIN_HOSTING 0)
else()
    list(APPEND VARN_JUCE_MODULES
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_audio_utils)
    set(VARN_JUCE_PLUGIN_HOSTING 1)
endif()

add_library(varn_juce STATIC)
target_link_libraries(varn_juce
    PRIVATE
        ${VARN_JUCE_MODULES}
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(varn_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_FLAC=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        # The end-to-end test host loads the built VST3 and LV2 through JUCE's
        # own hosting; one JUCE build serves the plug-in and the tests.
        JUCE_PLUGINHOST_VST3=${VARN_JUCE_PLUGIN_HOSTING}
        JUCE_PLUGINHOST_LV2=${VARN_JUCE_PLUGIN_HOSTING}
    INTERFACE
        $<TARGET_PROPERTY:varn_juce,COMPILE_DEFINITIONS>)

target_include_directories(varn_juce
    INTERFACE
        $<TARGET_PROPERTY:varn_juce,INCLUDE_DIRECTORIES>)

find_package(ZLIB REQUIRED)
target_link_libraries(varn_juce PUBLIC ZLIB::ZLIB)

# Debian's JUCE decodes images with the system libpng and libjpeg.
target_link_libraries(varn_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
