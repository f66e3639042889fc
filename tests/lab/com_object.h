// The reference counting that the stand-ins for Windows' COM objects share.
#pragma once

#include <atomic>

#include <unknwn.h>

namespace lab {

/// Starts with one reference, which belongs to whoever made it.
template <typename... Interfaces>
class ComObject : public Interfaces... {
public:
    virtual ~ComObject() = default;

    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        *object = nullptr;
        return (offer<Interfaces>(id, object) || ...) ? S_OK : E_NOINTERFACE;
    }

private:
    template <typename Interface>
    bool offer(REFIID id, void** object) {
        if (id != __uuidof(Interface) && id != IID_IUnknown) return false;
        *object = static_cast<Interface*>(this);
        AddRef();
        return true;
    }

    std::atomic<ULONG> references_ = 1;
};

}  // namespace lab
