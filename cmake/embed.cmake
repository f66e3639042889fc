# Builds files into the program. The assembler copies the bytes in, which takes no time even for a font.

# Gives `target` the header "embedded/<name>.h", which declares `std::string_view tulm::embedded::<name>()`.
# <name> is the file's name in lower case, with "_" for every character that is no letter or digit.
function(embed_file target file)
    cmake_path(GET file FILENAME file_name)
    string(MAKE_C_IDENTIFIER ${file_name} name)
    string(TOLOWER ${name} name)
    set(output ${PROJECT_BINARY_DIR}/generated/embedded/${name})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded.h.in ${output}.h @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded.S.in ${output}.S @ONLY)
    set_source_files_properties(${output}.S PROPERTIES OBJECT_DEPENDS ${file})
    target_sources(${target} PRIVATE ${output}.S)
    target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
endfunction()

# Joins Mozilla's root certificates into one file. The machine's own bundle may hold local additions.
function(write_root_certificates output)
    file(GLOB certificates CONFIGURE_DEPENDS /usr/share/ca-certificates/mozilla/*.crt)
    if(NOT certificates)
        message(FATAL_ERROR "No root certificates found: install ca-certificates")
    endif()
    foreach(certificate IN LISTS certificates)
        file(READ "${certificate}" pem)
        string(APPEND bundle "${pem}")
    endforeach()
    file(CONFIGURE OUTPUT ${output} CONTENT "${bundle}" @ONLY)
endfunction()
