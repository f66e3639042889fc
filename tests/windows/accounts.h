// SIDs found without the tokens that the code under test reads them from.
#pragma once

#include "platform/windows/win32.h"
#include "support/expect.h"

#include <sddl.h>

namespace tulm::test {

inline Bytes sid_bytes(PSID sid) {
    const auto* const bytes = static_cast<const uint8_t*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

inline Bytes sid_from_text(const wchar_t* text) {
    PSID sid = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidW(text, &sid));
    const platform::win::LocalMemory<void> owned(sid);
    return sid_bytes(sid);
}

inline std::wstring sid_text(Bytes sid) {
    wchar_t* text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(sid.data(), &text));
    const platform::win::LocalMemory<wchar_t> owned(text);
    return text;
}

/// Found by the user's name.
inline Bytes own_sid_by_name() {
    std::array<wchar_t, 257> name{};
    DWORD name_size = name.size();
    EXPECT_TRUE(GetUserNameW(name.data(), &name_size));
    alignas(SID) ByteArray<SECURITY_MAX_SID_SIZE> sid{};
    DWORD sid_size = sid.size();
    std::array<wchar_t, 256> domain{};
    DWORD domain_size = domain.size();
    SID_NAME_USE use{};
    EXPECT_TRUE(LookupAccountNameW(nullptr, name.data(), sid.data(), &sid_size, domain.data(), &domain_size, &use));
    return sid_bytes(sid.data());
}

}  // namespace tulm::test
