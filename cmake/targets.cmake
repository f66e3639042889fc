# Sources are found by pattern, subfolders included, so adding a file needs no change to the build.

function(find_sources result)
    list(TRANSFORM ARGN APPEND "/*.cpp" OUTPUT_VARIABLE patterns)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Makes the library tulm_<name> from the sources in FOLDER (by default <name>), all but a main.cpp.
function(add_folder_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "INCLUDES;LINKS")
    if(NOT arg_FOLDER)
        set(arg_FOLDER ${name})
    endif()
    find_sources(sources ${arg_FOLDER})
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(sources)
        add_library(tulm_${name} STATIC ${sources})
        set(scope PUBLIC)
    else()
        add_library(tulm_${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(tulm_${name} ${scope} ${arg_INCLUDES})
    target_link_libraries(tulm_${name} ${scope} ${arg_LINKS})
endfunction()

# Gives a Windows executable the load configuration of platform/windows/dll_search.cpp, which nothing calls: the link
# asks for it by name, and load_config.py then enters it in the image's directory, as binutils 2.40 does not.
function(add_load_config target)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    target_link_options(${target} PRIVATE -Wl,--require-defined=_load_config_used -Wl,-Map=${map})
    add_custom_command(TARGET ${target} POST_BUILD VERBATIM
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/load_config.py $<TARGET_FILE:${target}> ${map})
endfunction()
