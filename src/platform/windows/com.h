// Owned COM interfaces, and creating the objects behind them.
#pragma once

#include "platform/windows/win32.h"

#include <objbase.h>
#include <wrl/client.h>

namespace tulm::platform::win {

using Microsoft::WRL::ComPtr;

/// The calling thread's use of COM. A thread that is already in an apartment stays in that one.
class ComApartment {
public:
    explicit ComApartment(COINIT model = COINIT_MULTITHREADED) : entered_(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (entered_) CoUninitialize();
    }

private:
    bool entered_;
};

template <typename Interface>
[[nodiscard]] Result<ComPtr<Interface>> create_instance(const CLSID& id) {
    ComPtr<Interface> object;
    TRY(check_hresult(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.GetAddressOf()))));
    return object;
}

template <typename Interface>
[[nodiscard]] Result<ComPtr<Interface>> query_interface(IUnknown& object) {
    ComPtr<Interface> other;
    TRY(check_hresult(object.QueryInterface(IID_PPV_ARGS(other.GetAddressOf()))));
    return other;
}

}  // namespace tulm::platform::win
