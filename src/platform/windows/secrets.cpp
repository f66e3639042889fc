#include "platform/secrets.h"

#include "platform/windows/win32.h"

#include <wincrypt.h>

namespace tulm::platform {
namespace {

std::optional<Bytes> transform(ByteView bytes, auto call) {
    DATA_BLOB input{static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
    DATA_BLOB output{};
    if (!call(&input, &output)) return std::nullopt;
    const win::LocalMemory<BYTE> owned(output.pbData);
    Bytes result(output.pbData, output.pbData + output.cbData);
    SecureZeroMemory(output.pbData, output.cbData);
    return result;
}

}  // namespace

std::optional<Bytes> protect_secret(ByteView secret, SecretScope scope) {
    const DWORD flags = scope == SecretScope::Machine ? CRYPTPROTECT_LOCAL_MACHINE : 0;
    return transform(secret, [&](DATA_BLOB* input, DATA_BLOB* output) {
        return CryptProtectData(input, nullptr, nullptr, nullptr, nullptr, flags, output);
    });
}

std::optional<Bytes> unprotect_secret(ByteView blob) {
    return transform(blob, [](DATA_BLOB* input, DATA_BLOB* output) {
        return CryptUnprotectData(input, nullptr, nullptr, nullptr, nullptr, 0, output);
    });
}

}  // namespace tulm::platform
