// Where the program's DLLs come from: System32 alone, never the folder of the exe. Users keep the exe in Downloads,
// where whoever can drop a file there could otherwise plant a DLL of a name that the program asks for, and have it
// run inside the program. Nothing here is called: the loader reads both pieces on its own, before `main` and before
// any constructor. The executable's link asks for `_load_config_used`, which brings this file in.

#include "platform/windows/win32.h"

namespace {

// Before any code of the process runs, for every DLL that the program itself loads later, and for those that system
// DLLs load by name on its behalf. A TLS callback runs before the runtime's own start-up and the constructors.
void NTAPI search_only_system32(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

extern "C" {

// The loader calls the TLS callbacks of the exe in the order of their sections; MinGW's own come after this one.
[[gnu::section(".CRT$XLB"), gnu::used]] extern const PIMAGE_TLS_CALLBACK first_tls_callback = search_only_system32;

// For the DLLs that the exe imports, which the loader finds before any code runs. The linker points the image's load
// configuration directory at a variable of this name, and takes the directory's size from its first field. MinGW's
// runtime brings none of its own, and its header still calls the field of the load flags `Reserved1`.
[[gnu::used]] extern const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used{
    .Size = sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64),
    .Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32,
};

}  // extern "C"
