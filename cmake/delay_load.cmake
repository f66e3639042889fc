# The system DLLs that are not KnownDLLs, which the loader would look for in the exe's folder first: Windows maps
# KnownDLLs from its own copies and searches for no other. A Windows executable links these through delay-load import
# libraries of the same names (delay_load.py), in a folder that the linker searches before MinGW's own, so that what
# the static libraries ask for (GLFW, OpenSSL, Asio) is delay-loaded too. Each DLL is then loaded when its first
# function is called, after platform/windows/dll_search.cpp has confined the search to System32.
set(DELAY_LOADED_DLLS bcrypt comctl32 crypt32 d3d11 dwmapi dxgi iphlpapi mfplat msimg32 mswsock netapi32 opengl32
    propsys secur32 userenv version windowscodecs winmm wtsapi32)

# What a DLL taken off the list left in the folder, where the linker would still find its library before MinGW's own.
function(remove_stale_delay_load_libraries folder)
    file(GLOB made ${folder}/lib*.a ${folder}/lib*.def)
    foreach(file ${made})
        get_filename_component(name ${file} NAME_WE)
        string(REGEX REPLACE "^lib" "" name ${name})
        if(NOT name IN_LIST DELAY_LOADED_DLLS)
            file(REMOVE ${file})
        endif()
    endforeach()
endfunction()

function(delay_load_system_dlls target)
    set(folder ${PROJECT_BINARY_DIR}/delay_loaded)
    if(NOT TARGET delay_loaded_libraries)
        find_package(Python3 REQUIRED COMPONENTS Interpreter)
        set(libraries)
        foreach(name ${DELAY_LOADED_DLLS})
            find_library(system_${name} ${name} REQUIRED NO_CACHE)
            add_custom_command(OUTPUT ${folder}/lib${name}.a DEPENDS ${system_${name}} ${PROJECT_SOURCE_DIR}/cmake/delay_load.py
                WORKING_DIRECTORY ${folder} VERBATIM
                COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/delay_load.py
                        ${CMAKE_DLLTOOL} ${CMAKE_NM} ${system_${name}} lib${name}.a)
            list(APPEND libraries ${folder}/lib${name}.a)
        endforeach()
        file(MAKE_DIRECTORY ${folder})
        remove_stale_delay_load_libraries(${folder})
        add_custom_target(delay_loaded_libraries DEPENDS ${libraries})
        set_property(TARGET delay_loaded_libraries PROPERTY libraries ${libraries})
    endif()
    add_dependencies(${target} delay_loaded_libraries)
    get_target_property(libraries delay_loaded_libraries libraries)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${libraries})
    target_link_directories(${target} BEFORE PRIVATE ${folder})
    # dll_search.cpp wraps the runtime's helper so that it keeps the arguments in the vector registers.
    target_link_options(${target} PRIVATE -Wl,--wrap=__delayLoadHelper2)
endfunction()
