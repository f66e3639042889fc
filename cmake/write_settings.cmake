# Run at build time by generate_settings: fills in the two templates that depend on the settings of the build.

include(${SETTINGS_FILE})
include(${FOLDER}/overrides.cmake)
if(NOT UPDATE_URL)
    set(UPDATE_URL "https://${SERVER_HOST}/")
endif()
if(NOT ABOUT_URL)
    set(ABOUT_URL "https://${SERVER_HOST}/about")
endif()

string(REGEX MATCHALL "[0-9]+" numbers "${VERSION}.0.0.0.0")
list(SUBLIST numbers 0 4 numbers)
list(JOIN numbers "," VERSION_NUMBERS)

get_filename_component(RESOURCES ${CMAKE_CURRENT_LIST_DIR}/../resources ABSOLUTE)
if(EXISTS ${RESOURCES}/icon.ico)
    set(ICON "GLFW_ICON ICON \"${RESOURCES}/icon.ico\"")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.cpp.in ${FOLDER}/build_settings.cpp @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/resources.rc.in ${FOLDER}/resources.rc @ONLY)
file(TOUCH ${FOLDER}/resources.rc)  # the icon or the manifest may be what changed
