#include "fakes/system.h"

#include <unistd.h>

#include "base/text.h"
#include "platform/autostart.h"
#include "platform/console.h"

namespace tulm::fakes {

Guarded<System>& system() {
    static auto* const state = new Guarded<System>;
    return *state;
}

namespace {

/// 0 for `System::account`.
thread_local uint8_t thread_account = 0;

}  // namespace

uint8_t current_account() {
    return thread_account != 0 ? thread_account : system().lock()->account;
}

RunAs::RunAs(uint8_t account) : before_(std::exchange(thread_account, account)) {}

RunAs::~RunAs() {
    thread_account = before_;
}

}  // namespace tulm::fakes

namespace tulm::platform {
namespace {

Locked<fakes::System> state() {
    return fakes::system().lock();
}

/// A protected secret is this mark, the account that may read it, and the secret's bytes inverted.
constexpr uint8_t SECRET_MARK = 0xD9;
constexpr uint8_t ANY_ACCOUNT = 0;

Bytes inverted(ByteView bytes) {
    Bytes result = to_bytes(bytes);
    for (uint8_t& byte : result) byte = static_cast<uint8_t>(~byte);
    return result;
}

}  // namespace

void become_dpi_aware() {}

void load_direct3d() {}

void exit_process(int code) {
    _exit(code);
}

std::vector<std::string> arguments() {
    return state()->arguments;
}

Result<Path> program_path() {
    return state()->program_path;
}

uint32_t process_id() {
    return static_cast<uint32_t>(getpid());
}

std::optional<std::string> env_var(std::string_view name) {
    const auto system = state();
    const auto found = system->environment.find(name);
    // Text that is not UTF-8 stands for what Windows would hold as UTF-16 that is not valid.
    if (found == system->environment.end() || !is_valid_utf8(found->second)) return std::nullopt;
    return found->second;
}

std::optional<std::string> machine_env_var(std::string_view name) {
    const auto system = state();
    const auto found = system->machine_environment.find(name);
    if (found == system->machine_environment.end() || !is_valid_utf8(found->second)) return std::nullopt;
    return found->second;
}

bool env_var_is_set(std::string_view name) {
    return state()->environment.contains(name);
}

void set_env_var(std::string_view name, std::string_view value) {
    state()->environment[std::string(name)] = value;
}

void remove_env_var(std::string_view name) {
    state()->environment.erase(std::string(name));
}

Path windows_folder() {
    return state()->windows_folder;
}

Path temp_folder() {
    return state()->temp_folder;
}

LocalTime local_time() {
    return state()->local_time;
}

void error_box(std::string_view /*caption*/, std::string_view text, ReadingOrder order) {
    state()->error_boxes.push_back({std::string(text), order});
}

void attach_parent_console() {
    state()->console_attached = true;
}

void write_output(std::string_view text) {
    state()->output += text;
}

void write_error(std::string_view text) {
    state()->error_output += text;
}

bool has_run_value(std::string_view name) {
    return state()->run_values.contains(name);
}

bool set_run_value(std::string_view name, std::string_view command_line) {
    state()->run_values[std::string(name)] = command_line;
    return true;
}

bool remove_run_value(std::string_view name) {
    return state()->run_values.erase(std::string(name)) > 0;
}

std::optional<Bytes> protect_secret(ByteView secret, SecretScope scope) {
    const uint8_t account = scope == SecretScope::User ? fakes::current_account() : ANY_ACCOUNT;
    if (!state()->can_protect_secrets) return std::nullopt;
    Bytes blob;
    ByteWriter(blob).u8(SECRET_MARK).u8(account);
    ByteWriter(blob).bytes(inverted(secret));
    return blob;
}

std::optional<Bytes> unprotect_secret(ByteView blob) {
    ByteReader input(blob);
    const bool marked = input.u8() == SECRET_MARK;
    const uint8_t account = input.u8();
    if (!marked || input.overrun() || (account != ANY_ACCOUNT && account != fakes::current_account())) {
        return std::nullopt;
    }
    return inverted(input.rest());
}

}  // namespace tulm::platform
