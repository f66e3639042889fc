#include "core/settings.h"

#include <algorithm>

#include "base/text.h"
#include "core/data_folder.h"
#include "core/whole_file.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr std::string_view PERMANENT_PASSWORD_FILE = "permanent.bin";
constexpr size_t MIN_PERMANENT_PASSWORD_CHARS = 8;

bool read_switch(std::string_view file_name) {
    return read_setting(file_name) != "0";
}

Result<> write_switch(std::string_view file_name, bool on) {
    return write_setting(file_name, on ? "1" : "0");
}

}  // namespace

bool ask_before_accept() {
    return read_switch(ASK_FILE);
}

Result<> set_ask_before_accept(bool ask) {
    return write_switch(ASK_FILE, ask);
}

bool auto_update_enabled() {
    return read_switch(AUTO_UPDATE_FILE);
}

Result<> set_auto_update(bool enabled) {
    return write_switch(AUTO_UPDATE_FILE, enabled);
}

bool permanent_password_ok(std::string_view password) {
    const std::u32string characters = to_utf32(password);
    return characters.size() >= MIN_PERMANENT_PASSWORD_CHARS && std::ranges::none_of(characters, is_white_space);
}

std::optional<std::string> load_permanent_password() {
    const auto blob = read_file(data_dir() / PERMANENT_PASSWORD_FILE);
    const auto password = blob ? platform::unprotect_secret(*blob) : std::nullopt;
    if (!password || !is_valid_utf8(as_text(*password))) return std::nullopt;
    return std::string(as_text(*password));
}

Result<> save_permanent_password(const std::optional<std::string>& password) {
    return store_permanent_password(data_dir(), password, secret_scope());
}

Result<> store_permanent_password(const Path& folder, const std::optional<std::string>& password,
                                  platform::SecretScope scope) {
    const Path path = folder / PERMANENT_PASSWORD_FILE;
    if (!password) {
        const auto removed = platform::remove_file(path);
        return failed_with(removed, ErrorKind::NotFound) ? Result<>{} : removed;
    }
    const auto blob = platform::protect_secret(as_bytes(*password), scope);
    if (!blob) return fail("could not encrypt");
    return store_file(path, *blob);
}

bool autostart_enabled() {
    return platform::has_run_value(PRODUCT_NAME);
}

bool set_autostart(bool enabled) {
    if (!enabled) return platform::remove_run_value(PRODUCT_NAME);
    const auto program = platform::program_path();
    return program && set_autostart_path(*program);
}

bool set_autostart_path(const Path& program) {
    return platform::set_run_value(PRODUCT_NAME, fmt::format("\"{}\" --minimized", path_text(program)));
}

}  // namespace tulm
