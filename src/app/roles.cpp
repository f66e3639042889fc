#include "app/roles.h"

#include "base/build_settings.h"
#include "core/data_folder.h"
#include "net/requests.h"
#include "platform/console.h"
#include "platform/system.h"

namespace tulm::roles {
namespace {

[[maybe_unused]] Result<int> exit_code(const Result<>& outcome) {
    TRY(outcome);
    return 0;
}

/// Removes the variable as well, so that no child process inherits the password.
[[maybe_unused]] std::string take_password_from_environment() {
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
    return fail("not available in this build");
}

Result<int> probe(Arguments) {
    return fail("not available in this build");
}

Result<int> selftest(Arguments) {
    return fail("not available in this build");
}

Result<int> run(Arguments) {
    return fail("not available in this build");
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
