#include "app/roles.h"

#include "app/probe.h"
#include "app/run_command.h"
#include "app/selftest.h"
#include "base/build_settings.h"
#include "core/data_folder.h"
#include "host/host.h"
#include "net/requests.h"
#include "platform/console.h"
#include "platform/system.h"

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
    return fail("not available in this build");
}

Result<int> home_minimized(Arguments) {
    return fail("not available in this build");
}

Result<int> connect(Arguments) {
    return fail("not available in this build");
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
    return fail("not available in this build");
}

Result<int> update_quietly(Arguments) {
    return fail("not available in this build");
}

Result<int> service(Arguments) {
    return fail("not available in this build");
}

Result<int> agent(Arguments) {
    return fail("not available in this build");
}

Result<int> install(Arguments) {
    return fail("not available in this build");
}

Result<int> install_for_msi(Arguments) {
    return fail("not available in this build");
}

Result<int> uninstall(Arguments) {
    return fail("not available in this build");
}

Result<int> stop_service(Arguments) {
    return fail("not available in this build");
}

Result<int> apply(Arguments) {
    return fail("not available in this build");
}

}  // namespace tulm::roles
