#include "platform/windows/delay_load.h"

#include <array>
#include <optional>

#include <mmsystem.h>

#include "base/text.h"

namespace tulm::platform::win {
namespace {

/// How a function tells its caller that it failed.
enum class Failure : uint8_t {
    Hresult,    // an HRESULT made of the error
    False,      // FALSE, with the last error set
    Null,       // a null handle or pointer, with the last error set
    ErrorCode,  // the error itself, as a function that returns a Win32 error code
    NoDriver,   // MMSYSERR_NODRIVER, as the sound functions say that the system has no device for them
};

struct FailingFunction {
    std::string_view dll;
    std::string_view function;
    Failure failure;
};

// Each delay-loaded function that the exe calls and whose signature has a failure. Left out, and so ending the
// program, are those that return nothing or that cannot fail: GLFW loads OpenGL by itself and makes no window without
// it, so the `gl` functions are never reached; `DefSubclassProc`, `GetAcceptExSockaddrs`, `CertFreeCertificateContext`
// and `WTSFreeMemory` come only after a call of the same DLL that succeeded.
constexpr std::array FAILING_FUNCTIONS{
    FailingFunction{"comctl32.dll", "SetWindowSubclass", Failure::False},
    FailingFunction{"comctl32.dll", "RemoveWindowSubclass", Failure::False},
    FailingFunction{"crypt32.dll", "CertOpenSystemStoreW", Failure::Null},
    FailingFunction{"crypt32.dll", "CertFindCertificateInStore", Failure::Null},
    FailingFunction{"crypt32.dll", "CertCloseStore", Failure::False},
    FailingFunction{"crypt32.dll", "CryptProtectData", Failure::False},
    FailingFunction{"crypt32.dll", "CryptUnprotectData", Failure::False},
    FailingFunction{"d3d11.dll", "D3D11CreateDevice", Failure::Hresult},
    FailingFunction{"dxgi.dll", "CreateDXGIFactory1", Failure::Hresult},
    FailingFunction{"iphlpapi.dll", "GetAdaptersAddresses", Failure::ErrorCode},
    FailingFunction{"mfplat.dll", "MFStartup", Failure::Hresult},
    FailingFunction{"mfplat.dll", "MFCreateMediaType", Failure::Hresult},
    FailingFunction{"mfplat.dll", "MFCreateMemoryBuffer", Failure::Hresult},
    FailingFunction{"mfplat.dll", "MFCreateSample", Failure::Hresult},
    FailingFunction{"mswsock.dll", "AcceptEx", Failure::False},
    FailingFunction{"windowscodecs.dll", "WICConvertBitmapSource", Failure::Hresult},
    FailingFunction{"winmm.dll", "waveInOpen", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveInPrepareHeader", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveInAddBuffer", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveInStart", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveInReset", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveInUnprepareHeader", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveInClose", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveOutOpen", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveOutPrepareHeader", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveOutWrite", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveOutReset", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveOutUnprepareHeader", Failure::NoDriver},
    FailingFunction{"winmm.dll", "waveOutClose", Failure::NoDriver},
    FailingFunction{"wtsapi32.dll", "WTSQueryUserToken", Failure::False},
    FailingFunction{"wtsapi32.dll", "WTSQuerySessionInformationW", Failure::False},
};

std::optional<Failure> failure_of(std::string_view dll, std::string_view function) {
    const std::string name = to_ascii_lower(dll);
    for (const auto& entry : FAILING_FUNCTIONS) {
        if (entry.dll == name && entry.function == function) return entry.failure;
    }
    return std::nullopt;
}

// What the helper binds in place of a missing function, and what its caller then calls with the function's own
// arguments. Each takes none: on x64 the caller passes them in registers and in stack space that it reserves and frees
// itself, so a function that ignores them stands in for one of any number of arguments, integer or floating-point.
// Each returns its failure in rax, where every function of the table returns its number or pointer; none of them
// returns a floating-point number or a structure, which would go in xmm0 or in the caller's memory.
template <Failure failure, DWORD error>
uintptr_t fail_with() {
    SetLastError(error);
    switch (failure) {
        case Failure::Hresult: return static_cast<uint32_t>(HRESULT_FROM_WIN32(error));
        case Failure::False:
        case Failure::Null: return 0;
        case Failure::ErrorCode: return error;
        case Failure::NoDriver: return MMSYSERR_NODRIVER;
    }
    std::unreachable();
}

template <DWORD error>
FARPROC stand_in(Failure failure) {
    switch (failure) {
        case Failure::Hresult: return reinterpret_cast<FARPROC>(&fail_with<Failure::Hresult, error>);
        case Failure::False: return reinterpret_cast<FARPROC>(&fail_with<Failure::False, error>);
        case Failure::Null: return reinterpret_cast<FARPROC>(&fail_with<Failure::Null, error>);
        case Failure::ErrorCode: return reinterpret_cast<FARPROC>(&fail_with<Failure::ErrorCode, error>);
        case Failure::NoDriver: return reinterpret_cast<FARPROC>(&fail_with<Failure::NoDriver, error>);
    }
    std::unreachable();
}

/// In place of a DLL that could not be loaded: the exe, which exports nothing, so that the helper goes on to look for
/// the function, fails, and asks for a stand-in. Each call takes a reference, which the helper gives back if another
/// thread stored the same module first.
HMODULE stand_in_module() {
    HMODULE exe = nullptr;
    GetModuleHandleExW(0, nullptr, &exe);
    return exe;
}

FARPROC stand_in_for(const DelayLoadInfo& info) {
    const bool dll_missing = info.hmodCur == GetModuleHandleW(nullptr);
    const std::string function = info.dlp.fImportByName ? std::string(info.dlp.szProcName)
                                                        : fmt::format("the function of ordinal {}", info.dlp.dwOrdinal);
    const auto failure = failure_of(info.szDll, function);
    if (failure)
        return dll_missing ? stand_in<ERROR_MOD_NOT_FOUND>(*failure) : stand_in<ERROR_PROC_NOT_FOUND>(*failure);
    if (dll_missing) fatal(fmt::format("could not load {}, which the program needs for {}", info.szDll, function));
    fatal(fmt::format("{} has no {}, which the program needs", info.szDll, function));
}

}  // namespace

FARPROC WINAPI delay_load_failed(unsigned notice, DelayLoadInfo* info) {
    switch (notice) {
        case dliFailLoadLib: return reinterpret_cast<FARPROC>(stand_in_module());
        case dliFailGetProc: return stand_in_for(*info);
        default: return nullptr;
    }
}

}  // namespace tulm::platform::win
