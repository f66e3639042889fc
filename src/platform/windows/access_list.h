// Security attributes for a new pipe or folder, from their text form (SDDL).
#pragma once

#include "platform/windows/win32.h"

#include <sddl.h>

namespace tulm::platform::win {

class AccessList {
public:
    [[nodiscard]] static Result<AccessList> parse(const wchar_t* text) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        TRY(check(ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr)));
        return AccessList(descriptor);
    }

    /// Valid while this object lives. A handle made with them is not inherited.
    [[nodiscard]] SECURITY_ATTRIBUTES attributes() const {
        return {sizeof(SECURITY_ATTRIBUTES), descriptor_.get(), FALSE};
    }

private:
    explicit AccessList(PSECURITY_DESCRIPTOR owned) : descriptor_(owned) {}
    LocalMemory<void> descriptor_;
};

}  // namespace tulm::platform::win
