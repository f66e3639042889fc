// Where the program's DLLs come from: System32 alone, never the folder of the exe. Users keep the exe in Downloads,
// where whoever can drop a file there could otherwise plant a DLL of a name that the program, or a system DLL on its
// behalf, asks for, and have it run inside the program. Three pieces:
//
// - The exe imports only KnownDLLs, which the loader maps from the system's own copies, imports included, without
//   searching for them, and ntdll, which is in every process before the exe. Every other system DLL is delay-loaded
//   (cmake/delay_load.cmake): the runtime's helper loads it with `LoadLibrary` when one of its functions is first
//   called, and so from the default directories below.
// - A TLS callback sets the default directories to System32 alone, before the runtime's start-up and the
//   constructors run, and so before any delay-loaded call. Every DLL loaded by name from then on comes from System32:
//   the delay-loaded ones, those that the program's libraries load themselves (GLFW's dwmapi and XInput), those that
//   system DLLs load on its behalf, and the imports of each.
// - The load configuration's DependentLoadFlags, by which the loader resolves the exe's own imports, and only those:
//   not the imports of the DLLs that it imports, which also load before any code of the process runs. With only
//   KnownDLLs imported, it matters only if an import that is none slips in.
//
// What remains: what the KnownDLLs load by name as they start, before the TLS callback; what a DLL loads by a full
// path or with search flags of its own (COM servers, which the registry names by path); and what other programs put
// into every process, such as hooks and input methods.
//
// Nothing here is called by the program: the loader runs the TLS callback and reads the load configuration on its
// own, and the delay-load stubs call the wrapper of their helper at the end. The executable's link asks for
// `_load_config_used`, which brings this file in.

#include "platform/windows/delay_load.h"
#include "platform/windows/win32.h"

namespace {

void NTAPI search_only_system32(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

extern "C" {

// The loader calls the TLS callbacks of the exe in the order of their sections; MinGW's own come after this one.
[[gnu::section(".CRT$XLB"), gnu::used]] extern const PIMAGE_TLS_CALLBACK first_tls_callback = search_only_system32;

// For the DLLs that the exe imports. The linker points the image's load configuration directory at a variable of this
// name, and takes the directory's size from its first field. MinGW's runtime brings none of its own, and its header
// still calls the field of the load flags `Reserved1`.
[[gnu::used]] extern const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used{
    .Size = sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64),
    .Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32,
};

}  // extern "C"

// What the runtime's delay-load helper binds when a DLL or a function is missing, instead of raising an exception that
// nothing would handle. It is declared in <delayimp.h>, and defined here, where the link always looks, rather than by
// the runtime's own empty one.
PfnDliHook __pfnDliFailureHook2 = tulm::platform::win::delay_load_failed;

// The runtime's delay-load helper, as the link's `--wrap` hands it every call from the stubs. The stubs that binutils
// makes keep a function's integer arguments while the helper binds it, but not those in xmm0 to xmm3, which the helper
// overwrites: the first `glClearColor` would get another colour. This keeps all four, whole, around the helper.
asm(R"(
    .text
    .globl __wrap___delayLoadHelper2
    .def __wrap___delayLoadHelper2; .scl 2; .type 32; .endef
    .seh_proc __wrap___delayLoadHelper2
__wrap___delayLoadHelper2:
    subq $0x68, %rsp
    .seh_stackalloc 0x68
    movdqa %xmm0, 0x20(%rsp)
    .seh_savexmm %xmm0, 0x20
    movdqa %xmm1, 0x30(%rsp)
    .seh_savexmm %xmm1, 0x30
    movdqa %xmm2, 0x40(%rsp)
    .seh_savexmm %xmm2, 0x40
    movdqa %xmm3, 0x50(%rsp)
    .seh_savexmm %xmm3, 0x50
    .seh_endprologue
    call __real___delayLoadHelper2
    movdqa 0x20(%rsp), %xmm0
    movdqa 0x30(%rsp), %xmm1
    movdqa 0x40(%rsp), %xmm2
    movdqa 0x50(%rsp), %xmm3
    addq $0x68, %rsp
    ret
    .seh_endproc
)");
