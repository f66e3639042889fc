#include "core/user_folders.h"

#include "core/data_folder.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

namespace tulm {
namespace {

using platform::KnownFolder;

std::optional<Path> chosen_folder(Destination destination, platform::Account account) {
    switch (destination) {
        case Destination::Desktop: return known_folder_path(KnownFolder::Desktop, account);
        case Destination::Documents: return known_folder_path(KnownFolder::Documents, account);
        case Destination::Downloads: return known_folder_path(KnownFolder::Downloads, account);
        case Destination::Default: break;
    }
    return std::nullopt;
}

Path default_folder(platform::Account account) {
    // Nobody could open a file in the system account's own profile.
    const std::string profile = account == platform::Account::SessionUser
                                    ? platform::env_var("PUBLIC").value_or(R"(C:\Users\Public)")
                                    : platform::env_var("USERPROFILE").value_or(".");
    return to_path(profile) / "Downloads" / PRODUCT_NAME;
}

}  // namespace

platform::Account interactive_account() {
    return machine_mode() ? platform::Account::SessionUser : platform::Account::Own;
}

std::optional<Path> known_folder_path(KnownFolder folder, platform::Account account) {
    auto path = platform::known_folder(folder, account);
    if (!path) return std::nullopt;
    const auto info = platform::file_info(*path);
    if (!info || !info->is_folder) return std::nullopt;
    return path;
}

Path destination_folder(Destination destination, platform::Account account) {
    return chosen_folder(destination, account).value_or(default_folder(account));
}

void show_in_explorer(const Path& path) {
    (void)platform::Child::start({
        .program = platform::tool_path(platform::SystemTool::Explorer),
        .raw_tail = fmt::format("/select,\"{}\"", path_text(path)),
    });
}

}  // namespace tulm
