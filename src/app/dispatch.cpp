#include "app/dispatch.h"

#include <algorithm>
#include <array>

#include "app/roles.h"
#include "core/error_box.h"
#include "net/requests.h"
#include "platform/console.h"

namespace tulm {
namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_USAGE = 2;
/// Tells a failure of `run` itself from the exit codes of the remote command.
constexpr int EXIT_RUN_FAILED = 1000;

constexpr std::string_view USAGE =
    "usage: oskatulm [host | connect <ID or address> <password> | probe <ID or address> <password>]\n";

// The ways to report a role's error. Each returns the exit code.

int print_error(const Error& error) {
    print_error_line("Error: {}", error);
    return EXIT_FAILED;
}

int print_error_and_show_box(const Error& error) {
    print_error(error);
    show_error_box(connect_error_text(error));
    return EXIT_FAILED;
}

int exit_with_error(const Error& error) {
    print_error_line("{}", error);
    return EXIT_FAILED;
}

int exit_with_run_error(const Error& error) {
    exit_with_error(error);
    return EXIT_RUN_FAILED;
}

int install_failed_box(const Error& error) {
    show_error_box(error.full_text());
    return EXIT_FAILED;
}

/// For the roles that connect to another PC: what they sent last must leave the process before it ends.
template <Role role>
Result<int> to_the_last_byte(Arguments arguments) {
    Result<int> outcome = role(arguments);
    wait_for_closing_sessions();
    return outcome;
}

enum class Console { None, Parents };

struct Command {
    std::string_view name;
    /// After the name. Further ones are the role's to use or ignore.
    size_t required_arguments;
    Console console;
    Role role;
    int (*report)(const Error&);
};

constexpr Command NO_COMMAND{"", 0, Console::None, roles::home, print_error_and_show_box};

constexpr std::array COMMANDS{
    Command{"--minimized", 0, Console::None, roles::home_minimized, print_error_and_show_box},
    Command{"host", 0, Console::Parents, roles::host, print_error},
    Command{"connect", 1, Console::None, to_the_last_byte<roles::connect>, print_error_and_show_box},
    Command{"probe", 2, Console::Parents, to_the_last_byte<roles::probe>, print_error},
    Command{"selftest", 3, Console::Parents, to_the_last_byte<roles::selftest>, print_error_and_show_box},
    Command{"run", 1, Console::Parents, to_the_last_byte<roles::run>, exit_with_run_error},
    Command{"wake", 1, Console::Parents, roles::wake, print_error},
    Command{"update", 0, Console::Parents, roles::update, print_error_and_show_box},
    Command{"--update", 0, Console::None, roles::update_quietly, exit_with_error},
    Command{"--version", 0, Console::None, roles::version, exit_with_error},
    Command{"--service", 0, Console::None, roles::service, print_error_and_show_box},
    Command{"--agent", 0, Console::None, roles::agent, print_error_and_show_box},
    Command{"--install-service", 0, Console::None, roles::install, install_failed_box},
    Command{"--uninstall-service", 0, Console::None, roles::uninstall, print_error_and_show_box},
    Command{"--stop-service", 0, Console::None, roles::stop_service, exit_with_error},
    Command{"--msi-install", 0, Console::None, roles::install_for_msi, exit_with_error},
    Command{"--apply", 0, Console::None, roles::apply, exit_with_error},
};

int play(const Command& command, Arguments arguments) {
    if (command.console == Console::Parents) platform::attach_parent_console();
    const Result<int> outcome = command.role(arguments);
    return outcome ? *outcome : command.report(outcome.error());
}

}  // namespace

int main_dispatch(Arguments arguments) {
    if (arguments.empty()) return play(NO_COMMAND, arguments);

    const auto* const command = std::ranges::find(COMMANDS, arguments.front(), &Command::name);
    if (command == COMMANDS.end() || arguments.size() <= command->required_arguments) {
        platform::attach_parent_console();
        platform::write_error(USAGE);
        return EXIT_BAD_USAGE;
    }
    return play(*command, arguments.subspan(1));
}

}  // namespace tulm
