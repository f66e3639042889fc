// Stands in for Windows' H.264 encoder and decoder transforms, with OpenH264 behind them. ../video.py installs it.
#include "h264/decoder.h"
#include "h264/encoder.h"

namespace {

constexpr CLSID ENCODER{0x6ca50344, 0x051a, 0x4ded, {0x97, 0x79, 0xa4, 0x33, 0x05, 0x16, 0x5e, 0x35}};
constexpr CLSID DECODER{0x62ce7e72, 0x4c71, 0x4d20, {0xb1, 0x5d, 0x45, 0x28, 0x31, 0xa8, 0x7d, 0x9d}};

// The new object starts with one reference. If the interface is offered, QueryInterface makes it
// two and Release leaves the caller's one; if not, Release drops the count to zero and deletes the
// object.
template <typename Object>
HRESULT create(REFIID id, void** object) {
    auto* const made = new Object;
    const HRESULT result = made->QueryInterface(id, object);
    made->Release();
    return result;
}

template <typename Object>
class Factory final : public lab::ComObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** object) override {
        return outer ? CLASS_E_NOAGGREGATION : create<Object>(id, object);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// Hands out a factory, not the transform itself: the caller then makes encoders or decoders
// through CreateInstance, which uses the same create().
extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID kind, REFIID id, void** object) {
    if (kind == ENCODER) return create<Factory<lab::Encoder>>(id, object);
    if (kind == DECODER) return create<Factory<lab::Decoder>>(id, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}
