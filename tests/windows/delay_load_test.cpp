#include "platform/windows/delay_load.h"

#include <d3d11.h>
#include <wincrypt.h>

#include <dpapi.h>
#include <iphlpapi.h>
#include <mfapi.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

namespace tulm {
namespace {

using namespace platform::win;

/// What the delay-load helper hands its failure hook: the exe in place of a DLL that did not load, else the DLL.
DelayLoadInfo notice_of(const char* dll, const char* function, HMODULE found) {
    DelayLoadInfo info{};
    info.cb = sizeof info;
    info.szDll = dll;
    info.dlp.fImportByName = TRUE;
    info.dlp.szProcName = function;
    info.hmodCur = found;
    return info;
}

HMODULE loaded_in_place_of(const char* dll) {
    DelayLoadInfo info = notice_of(dll, "", nullptr);
    return reinterpret_cast<HMODULE>(delay_load_failed(dliFailLoadLib, &info));
}

TEST(DelayLoad, AMissingDllIsReplacedByTheExeWhichHasNoneOfItsFunctions) {
    const HMODULE stand_in = loaded_in_place_of("d3d11.dll");
    EXPECT_EQ(stand_in, GetModuleHandleW(nullptr));
    EXPECT_EQ(GetProcAddress(stand_in, "D3D11CreateDevice"), nullptr);
    EXPECT_NE(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress"), nullptr) << "a lookup that works";
}

TEST(DelayLoad, AMissingFunctionFailsAsItsSignatureSaysWithTheArgumentsOfItsCaller) {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const HMODULE missing = loaded_in_place_of("any.dll");
    // Each called as the program calls it, more than four arguments included, with what it gives and the last error.
    const struct {
        const char* dll;
        const char* function;
        HMODULE found;
        int64_t (*call)(FARPROC);
        int64_t result;
        DWORD error;
    } cases[] = {
        {"d3d11.dll", "D3D11CreateDevice", missing,
         [](FARPROC stand_in) -> int64_t {
             ID3D11Device* device = nullptr;
             ID3D11DeviceContext* context = nullptr;
             return std::bit_cast<decltype(&D3D11CreateDevice)>(stand_in)(
                 nullptr, D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                 D3D11_SDK_VERSION, &device, nullptr, &context);
         },
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), ERROR_MOD_NOT_FOUND},
        {"MFPlat.DLL", "MFCreateMediaType", kernel32,
         [](FARPROC stand_in) -> int64_t {
             IMFMediaType* type = nullptr;
             return std::bit_cast<decltype(&MFCreateMediaType)>(stand_in)(&type);
         },
         HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), ERROR_PROC_NOT_FOUND},
        {"CRYPT32.dll", "CryptProtectData", missing,
         [](FARPROC stand_in) -> int64_t {
             DATA_BLOB in{}, out{};
             return std::bit_cast<decltype(&CryptProtectData)>(stand_in)(&in, nullptr, nullptr, nullptr, nullptr, 0,
                                                                         &out);
         },
         FALSE, ERROR_MOD_NOT_FOUND},
        {"CRYPT32.dll", "CertOpenSystemStoreW", kernel32,
         [](FARPROC stand_in) -> int64_t {
             return std::bit_cast<int64_t>(std::bit_cast<decltype(&CertOpenSystemStoreW)>(stand_in)(0, L"ROOT"));
         },
         0, ERROR_PROC_NOT_FOUND},
        {"IPHLPAPI.DLL", "GetAdaptersAddresses", missing,
         [](FARPROC stand_in) -> int64_t {
             ULONG size = 0;
             return std::bit_cast<decltype(&GetAdaptersAddresses)>(stand_in)(AF_INET, 0, nullptr, nullptr, &size);
         },
         ERROR_MOD_NOT_FOUND, ERROR_MOD_NOT_FOUND},
        {"WINMM.dll", "waveOutOpen", missing,
         [](FARPROC stand_in) -> int64_t {
             HWAVEOUT device = nullptr;
             WAVEFORMATEX format{};
             return std::bit_cast<decltype(&waveOutOpen)>(stand_in)(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
         },
         MMSYSERR_NODRIVER, ERROR_MOD_NOT_FOUND},
    };
    for (const auto& [dll, function, found, call, result, error] : cases) {
        DelayLoadInfo info = notice_of(dll, function, found);
        const FARPROC stand_in = delay_load_failed(dliFailGetProc, &info);
        ASSERT_NE(stand_in, nullptr) << function;
        SetLastError(ERROR_SUCCESS);
        const int64_t returned = call(stand_in);
        const DWORD last_error = GetLastError();  // before a failed expectation's report sets another
        EXPECT_EQ(returned, result) << function;
        EXPECT_EQ(last_error, error) << function;
    }
}

TEST(DelayLoadDeathTest, AFunctionWithoutAFailureEndsTheProgramWithItsNameAndItsDlls) {
    const HMODULE missing = loaded_in_place_of("OPENGL32.dll");
    DelayLoadInfo without_dll = notice_of("OPENGL32.dll", "glClear", missing);
    EXPECT_DEATH(delay_load_failed(dliFailGetProc, &without_dll),
                 "could not load OPENGL32.dll, which the program needs for glClear");
    DelayLoadInfo without_function = notice_of("WTSAPI32.dll", "WTSFreeMemory", GetModuleHandleW(L"kernel32.dll"));
    EXPECT_DEATH(delay_load_failed(dliFailGetProc, &without_function),
                 "WTSAPI32.dll has no WTSFreeMemory, which the program needs");
}

}  // namespace
}  // namespace tulm
