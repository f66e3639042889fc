#include <optional>
#include <string>

#include "platform/system.h"
#include "platform/windows/win32.h"
#include "support/expect.h"

namespace tulm {
namespace {

TEST(Environment, AVariableThatIsThereSwitchesOnWhateverItsValueButOnlyValidUnicodeIsText) {
    constexpr const wchar_t* NAME = L"TULM_SWITCH";
    const struct {
        const char* name;
        const wchar_t* value;  // null: unset
        std::optional<std::string> text;
        bool set;
    } cases[] = {
        {"text", L"نعم", "نعم", true},
        {"empty", L"", "", true},
        {"a lone surrogate", L"on\xD800", std::nullopt, true},
        {"unset", nullptr, std::nullopt, false},
    };
    for (const auto& [name, value, text, set] : cases) {
        SetEnvironmentVariableW(NAME, value);
        EXPECT_EQ(platform::env_var("TULM_SWITCH"), text) << name;
        EXPECT_EQ(platform::env_var_is_set("TULM_SWITCH"), set) << name;
    }
}

}  // namespace
}  // namespace tulm
