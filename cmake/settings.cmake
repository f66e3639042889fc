# The settings of the build. They reach one generated source file and the exe's version resource, and nothing else.

set(TULM_VERSION "0.11.4" CACHE STRING "The program's version")
set(TULM_SERVER_HOST "localhost" CACHE STRING "The host of the rendezvous and relay server")
set(TULM_FALLBACK_ADDRESS "127.0.0.1" CACHE STRING "The server's IPv4 address, tried when its name leads nowhere")
set(TULM_UPDATE_URL "" CACHE STRING "Where updates are, ending in /; by default https://<server host>/")
set(TULM_RELEASE_KEY "" CACHE STRING "The public key that signs updates, as 64 hex digits; none installs without it")
set(TULM_ABOUT_URL "" CACHE STRING "The about-and-licences page; by default https://<server host>/about")
set(TULM_EXTRA_ROOT_PEM "" CACHE STRING "One more trusted root certificate, as PEM text; for test builds")

foreach(setting VERSION SERVER_HOST FALLBACK_ADDRESS UPDATE_URL RELEASE_KEY ABOUT_URL EXTRA_ROOT_PEM)
    string(APPEND chosen_settings "set(${setting} [=[${TULM_${setting}}]=])\n")
endforeach()
set(SETTINGS_FILE ${PROJECT_BINARY_DIR}/settings.cmake)
file(CONFIGURE OUTPUT ${SETTINGS_FILE} CONTENT "${chosen_settings}" @ONLY)

# Generates build_settings.cpp and resources.rc in `folder`. Settings in the file <folder>/overrides.cmake win over
# the options, and changing that file needs no new configuration.
function(generate_settings folder)
    set(overrides ${folder}/overrides.cmake)
    if(NOT EXISTS ${overrides})
        file(WRITE ${overrides} "")
    endif()
    set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    file(GLOB resources CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/resources/*.ico ${PROJECT_SOURCE_DIR}/resources/*.manifest)
    add_custom_command(
        OUTPUT ${folder}/build_settings.cpp ${folder}/resources.rc
        COMMAND ${CMAKE_COMMAND} -DSETTINGS_FILE=${SETTINGS_FILE} -DFOLDER=${folder} -P ${here}/write_settings.cmake
        DEPENDS ${SETTINGS_FILE} ${overrides} ${resources}
                ${here}/write_settings.cmake ${here}/build_settings.cpp.in ${here}/resources.rc.in)
endfunction()
