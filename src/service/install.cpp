#include "service/install.h"

#include <map>
#include <set>

#include "base/text.h"
#include "core/data_folder.h"
#include "core/device_key.h"
#include "core/i18n.h"
#include "core/identity.h"
#include "core/run_program.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "platform/administration.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/system.h"
#include "service/locations.h"

namespace tulm {
namespace {

using platform::IfTaken;
using platform::SystemTool;

constexpr Duration SERVICE_RESTART_DELAY = 2s;

/// What an installer package chose.
struct Choices {
    /// By the name of the setting's file.
    std::map<std::string_view, std::string_view> settings;
    std::optional<std::string> password;
};

Result<> choose(Choices& choices, std::string_view key, std::string_view value) {
    if (key == "ask" || key == "autoupdate") {
        choices.settings[key == "ask" ? ASK_FILE : AUTO_UPDATE_FILE] = value == "0" ? "0" : "1";
    } else if (key == "lang") {
        if (!parse_lang_code(value)) return fail("LANGUAGE must be ar, en, fr, tr or es");
        choices.settings[LANGUAGE_FILE] = value;
    } else if (key == "password") {
        if (!permanent_password_ok(value)) return fail("PASSWORD is too weak for a permanent password");
        choices.password = value;
    }
    return {};
}

/// Says why Windows refused, where the reason is the usual one.
Result<> explain(Result<> result, std::string_view otherwise) {
    if (failed_with(result, ErrorKind::PermissionDenied)) return fail("administrator rights are needed");
    return context(std::move(result), otherwise);
}

/// Any user can make this folder before the installation does, and plant a permanent password in it.
Result<> take_over_folder(const Path& folder) {
    if (platform::path_exists(folder)) {
        if (TRY(platform::is_administrators_folder(folder))) return {};
        TRY(platform::remove_folder(folder));
    }
    TRY(platform::create_folders(folder.parent_path()));
    return platform::create_administrators_folder(folder);
}

Result<> restrict_access(const Path& folder) {
    const int code = TRY(run_hidden(SystemTool::Icacls, {path_text(folder), "/inheritance:r", "/grant:r",
                                                         "*S-1-5-18:(OI)(CI)F", "*S-1-5-32-544:(OI)(CI)F"}));
    if (code != 0) return fail("icacls ended with code {}", code);
    return {};
}

Result<> fill_machine_folder(const Path& folder, const Choices& choices) {
    // A setting or key that cannot be copied is made afresh, or taken as its default, by the service.
    for (const std::string_view name : {IDENTITY_FILE, ASK_FILE, LANGUAGE_FILE}) {
        if (const auto content = read_file(data_dir() / name)) (void)write_file(folder / name, *content);
    }
    (void)export_device_key(folder);
    for (const auto& [name, value] : choices.settings) TRY(write_file(folder / name, as_bytes(value)));

    const auto password = choices.password ? choices.password : load_permanent_password();
    if (!password) return {};
    return store_permanent_password(folder, password, platform::SecretScope::Machine);
}

/// The installed file may be running, so it is moved aside rather than overwritten.
Result<> copy_program(const Path& source, const Path& target) {
    if (source == target) return {};
    const Bytes program = TRY(read_file(source));
    const Path aside = old_exe_path(target);
    (void)platform::remove_file(aside);
    const bool moved_aside = platform::rename_file(target, aside, IfTaken::Replace).has_value();
    auto copied = write_file(target, program);
    if (!copied && moved_aside) (void)platform::rename_file(aside, target, IfTaken::Replace);
    return copied;
}

Result<> register_and_start(const Path& program) {
    const platform::ServiceRegistration registration{
        .name = SERVICE_NAME,
        .display_name = PRODUCT_NAME,
        .description = "OSKA TULM unattended remote access (BRENNIK Halvora)",
        .command_line = fmt::format("\"{}\" --service", path_text(program)),
        .restart_delay = SERVICE_RESTART_DELAY,
    };
    TRY(explain(platform::create_service(registration), "could not create the service"));
    return context(platform::start_service(SERVICE_NAME), "the service was installed but did not start");
}

/// The service runs without the rule as well; only connections to its port from the network may then be refused.
void allow_through_firewall(const Path& program) {
    const std::string name = fmt::format("name={}", PRODUCT_NAME);
    (void)run_hidden(SystemTool::Netsh, {"advfirewall", "firewall", "delete", "rule", name});
    (void)run_hidden(SystemTool::Netsh, {"advfirewall", "firewall", "add", "rule", name, "dir=in", "action=allow",
                                         "program=" + path_text(program), "enable=yes", "profile=any"});
}

Result<> install(const Choices& choices) {
    const Path folder = machine_data_dir();
    // The update request lies in ProgramData's folder, also when the data folder is elsewhere.
    for (const Path& each : std::set{folder, update_now_path().parent_path()}) {
        TRY(explain(take_over_folder(each), "could not make the data folder"));
        TRY(context(restrict_access(each), "could not protect the data folder"));
    }
    TRY(fill_machine_folder(folder, choices));

    (void)remove_service();
    const Path source = TRY(platform::program_path());
    const Path program = installed_program_path();
    TRY(platform::create_folders(program_files_dir()));
    TRY(context(copy_program(source, program), "could not copy OSKA TULM to Program Files"));
    TRY(register_and_start(program));
    allow_through_firewall(program);
    return {};
}

}  // namespace

Result<> install_service() {
    return install({});
}

Result<> msi_install(std::span<const std::string> arguments) {
    Choices choices;
    for (const std::string& argument : arguments) {
        const auto pair = split_once(argument, '=');
        if (pair && !trim(pair->after).empty()) TRY(choose(choices, to_ascii_lower(pair->before), trim(pair->after)));
    }
    return install(choices);
}

Result<> remove_service() {
    return platform::delete_service(SERVICE_NAME);
}

Result<> uninstall_service() {
    TRY(explain(remove_service(), "could not delete the service"));
    (void)platform::remove_folder(machine_data_dir());
    return {};
}

}  // namespace tulm
