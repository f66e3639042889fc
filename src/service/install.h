// Setting up unattended access and taking it down again. All of it needs administrator rights.
#pragma once

#include <span>
#include <string>

#include "base/error.h"

namespace tulm {

/// Copies the program to Program Files and this user's ID, key and settings to the machine's data folder, registers
/// and starts the service, and lets it through the firewall.
[[nodiscard]] Result<> install_service();

/// The same for an installer package, whose KEY=VALUE arguments (ask, lang, password, autoupdate) win over the
/// installing account's own settings.
[[nodiscard]] Result<> msi_install(std::span<const std::string> arguments);

/// Stops and deletes the service.
Result<> remove_service();
/// Then deletes its data too. The program file and the firewall rule stay.
[[nodiscard]] Result<> uninstall_service();

}  // namespace tulm
