# The language, the warnings and the code generation of every target.

set(TULM_SANITIZERS "" CACHE STRING "The value of -fsanitize; an optimised build when empty")
option(TULM_FUZZ "Instrument everything for libFuzzer, and build tests/fuzz" OFF)

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_EXTENSIONS ON)  # TRY is a statement expression

set(warnings -Werror -Wall -Wextra -Wvla -Wimplicit-fallthrough -Woverloaded-virtual)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${warnings}>")
add_compile_options(-Wno-missing-field-initializers -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports these inside correct uses of the standard library.
    add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overflow
                        -Wno-stringop-overread -Wno-free-nonheap-object -Wno-tsan)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang blames the caller for what libstdc++ 12 does inside stable_partition and stable_sort.
    add_compile_options(-Wno-deprecated-declarations)
endif()

if(TULM_SANITIZERS)
    add_compile_options(-g1 -fsanitize=${TULM_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${TULM_SANITIZERS})
    if(TULM_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
else()
    add_compile_options(-O2 -ffunction-sections)
    add_compile_definitions(NDEBUG)
    add_link_options(-Wl,--gc-sections)
endif()

if(WIN32)
    add_compile_options(-Wa,-mbig-obj)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    # The link's time, which the linker would write into the header, is all that made two builds of the same sources
    # differ, whatever folder they were built in.
    add_link_options(-static -s -Wl,--no-insert-timestamp)
else()
    add_link_options(-fuse-ld=mold)
endif()

# With paths taken relative to the checkout, all checkouts share their compiled files.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 ${CCACHE})
endif()
