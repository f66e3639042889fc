#include "core/data_folder.h"

#include <atomic>

#include "base/text.h"
#include "core/whole_file.h"
#include "platform/system.h"
#include "platform/user_profile.h"

namespace tulm {
namespace {

std::atomic<bool> runs_for_machine = false;

}  // namespace

std::string env_or_empty(std::string_view name) {
    return platform::env_var(name).value_or("");
}

Path data_dir() {
    return to_path(platform::env_var("APPDATA").value_or(".")) / DATA_FOLDER_NAME;
}

Path program_data_dir() {
    // Asked of the system: the installer may have a user's environment, with a ProgramData other than the service's.
    auto folder = platform::known_folder(platform::KnownFolder::ProgramData, platform::Account::Own);
    return folder ? *folder : to_path(platform::env_var("ProgramData").value_or("C:\\ProgramData"));
}

Path machine_data_base() {
    const auto chosen = platform::machine_env_var("OSKATULM_DATA");
    return chosen ? to_path(*chosen) : program_data_dir();
}

void use_machine_data_folder() {
    platform::set_env_var("APPDATA", path_text(machine_data_base()));
    runs_for_machine = true;
}

bool machine_mode() {
    return runs_for_machine;
}

platform::SecretScope secret_scope() {
    return machine_mode() ? platform::SecretScope::Machine : platform::SecretScope::User;
}

std::optional<std::string> read_setting(std::string_view file_name) {
    const auto content = read_file(data_dir() / file_name);
    if (!content || !is_valid_utf8(as_text(*content))) return std::nullopt;
    return std::string(trim(as_text(*content)));
}

Result<> write_setting(std::string_view file_name, std::string_view value) {
    return store_file(data_dir() / file_name, as_bytes(value));
}

}  // namespace tulm
