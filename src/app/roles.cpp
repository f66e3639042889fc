#include "app/roles.h"

#include "app/probe.h"
#include "app/run_command.h"
#include "app/selftest.h"
#include "base/build_settings.h"
#include "core/data_folder.h"
#include "home/home_window.h"
#include "host/host.h"
#include "net/requests.h"
#include "platform/console.h"
#include "platform/system.h"
#include "service/install.h"
#include "service/pipe_client.h"
#include "service/service.h"
#include "service/update.h"
#include "viewer/viewer.h"

namespace tulm::roles {
namespace {

Result<int> exit_code(const Result<>& outcome) {
    TRY(outcome);
    return 0;
}

/// Removes the variable as well, so that no child process inherits the password.
std::string take_password_from_environment() {
    constexpr std::string_view VARIABLE = "OSKATULM_PASSWORD";
    std::string password = env_or_empty(VARIABLE);
    platform::remove_env_var(VARIABLE);
    return password;
}

}  // namespace

Result<int> home(Arguments) {
    return exit_code(run_home_window(false));
}

Result<int> home_minimized(Arguments) {
    return exit_code(run_home_window(true));
}

Result<int> connect(Arguments arguments) {
    return exit_code(
        connect_and_view(arguments[0], arguments.size() > 1 ? arguments[1] : take_password_from_environment()));
}

Result<int> host(Arguments) {
    return exit_code(run_console_host());
}

Result<int> probe(Arguments arguments) {
    return exit_code(run_probe(arguments[0], arguments[1]));
}

Result<int> selftest(Arguments arguments) {
    return exit_code(run_selftest(arguments[0], arguments[1], to_path(arguments[2])));
}

Result<int> run(Arguments arguments) {
    const Shell shell = arguments.size() > 1 && arguments[1] == "cmd" ? Shell::Cmd : Shell::PowerShell;
    return run_remote_script(arguments[0], take_password_from_environment(), env_or_empty("OSKATULM_SCRIPT"), shell);
}

Result<int> wake(Arguments arguments) {
    const auto id = parse_device_id(arguments[0]);
    if (const Result<uint32_t> helpers = id ? send_wake_request(*id) : fail("not an ID")) {
        print_line("wake-up asked through {} PC(s)", *helpers);
    } else {
        print_line("wake failed: {}", helpers.error());
    }
    return 0;
}

Result<int> version(Arguments) {
    print_line("{}", build::VERSION);
    return 0;
}

Result<int> update(Arguments) {
    const auto offered = TRY(check_for_update());
    if (!offered) {
        print_line("up to date ({})", build::VERSION);
        return 0;
    }
    print_line("updating {} -> {}", build::VERSION, offered->version);
    return fail(install_update(*offered));
}

Result<int> update_quietly(Arguments) {
    const auto offered = TRY(check_for_update());
    return offered ? exit_code(download_verified_update(*offered)) : 0;
}

Result<int> service(Arguments) {
    use_machine_data_folder();
    return exit_code(run_service());
}

Result<int> agent(Arguments) {
    use_machine_data_folder();
    return exit_code(run_agent());
}

Result<int> install(Arguments) {
    return exit_code(install_service());
}

Result<int> install_for_msi(Arguments arguments) {
    return exit_code(msi_install(arguments));
}

Result<int> uninstall(Arguments) {
    return exit_code(uninstall_service());
}

Result<int> stop_service(Arguments) {
    (void)remove_service();
    return 0;
}

Result<int> apply(Arguments arguments) {
    return arguments.empty() ? 0 : exit_code(forward_protected_setting(to_path(arguments[0])));
}

}  // namespace tulm::roles
