// The user's settings. They are read from their files on every use, so a change by another process shows at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "platform/secrets.h"

namespace tulm {

inline constexpr std::string_view ASK_FILE = "ask.txt";
inline constexpr std::string_view AUTO_UPDATE_FILE = "autoupdate.txt";

/// Whether the local user is asked before a viewer gets in. On unless it was turned off.
[[nodiscard]] bool ask_before_accept();
Result<> set_ask_before_accept(bool ask);

/// On unless it was turned off.
[[nodiscard]] bool auto_update_enabled();
Result<> set_auto_update(bool enabled);

/// At least eight characters, none of them white space.
[[nodiscard]] bool permanent_password_ok(std::string_view password);
[[nodiscard]] std::optional<std::string> load_permanent_password();
/// Stores the password in the data folder, or removes the stored one.
Result<> save_permanent_password(const std::optional<std::string>& password);
Result<> store_permanent_password(const Path& folder, const std::optional<std::string>& password,
                                  platform::SecretScope scope);

/// Whether the home window starts, minimised, when this user signs in.
[[nodiscard]] bool autostart_enabled();
bool set_autostart(bool enabled);
/// Turns autostart on for another copy of the program.
bool set_autostart_path(const Path& program);

}  // namespace tulm
