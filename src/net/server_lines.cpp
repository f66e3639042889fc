#include "net/server_lines.h"

#include "base/build_settings.h"
#include "base/text.h"
#include "net/address.h"

namespace tulm {
namespace {

Failure server_said_error(std::string_view reply) {
    return fail("server said: {}", quoted_excerpt(reply));
}

std::optional<std::string_view> after_prefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    return text.substr(prefix.size());
}

/// The last word of a reply of exactly three that begins with the given two.
std::optional<std::string_view> third_word(std::string_view reply, std::string_view first, std::string_view second) {
    const auto words = split_words(reply);
    if (words.size() != 3 || words[0] != first || words[1] != second) return std::nullopt;
    return words[2];
}

Result<PairingMode> read_paired(std::string_view reply, bool decider) {
    if (reply == "PAIRED") return PairingMode{.p2p_allowed = false, .decider = decider};
    if (reply == "PAIRED p2p") return PairingMode{.p2p_allowed = true, .decider = decider};
    return server_said_error(reply);
}

std::string help_word(std::string_view text) {
    const std::string_view trimmed = trim(text);
    return trimmed.empty() ? "-" : percent_encode(trimmed);
}

std::optional<ServerNotice> read_incoming(std::string_view rest) {
    const auto words = split_words(rest);
    const auto token = words.empty() ? std::nullopt : parse_unsigned<uint64_t>(words.front());
    if (!token) return std::nullopt;
    for (const std::string_view word : std::span(words).subspan(1)) {
        const auto bits = parse_unsigned<uint16_t>(after_prefix(word, "perms=").value_or(""));
        if (bits) return IncomingNotice{*token, PermissionBits{*bits}};
    }
    return IncomingNotice{.token = *token};
}

}  // namespace

std::string register_line(const DeviceIdentity& identity, std::string_view lan_text, std::string_view mac_text) {
    std::string line = fmt::format("REGISTER {} {} v={}", identity.id, identity.key, build::VERSION);
    if (!lan_text.empty()) line += fmt::format(" lan={}", lan_text);
    if (!mac_text.empty()) line += fmt::format(" mac={}", mac_text);
    return line;
}

Result<> read_register_reply(std::string_view reply) {
    if (reply == "OK") return {};
    if (reply == "ERR id-taken") return fail("this ID belongs to another PC");
    return server_said_error(reply);
}

Result<PairingMode> read_connect_reply(std::string_view reply, DeviceId id) {
    const std::string pc = format_device_id(id);
    if (reply == "ERR busy") return fail("too many attempts to reach this PC");
    if (reply == "ERR offline") return fail("PC {} is not online (is OSKATULM running and sharing there?)", pc);
    if (reply == "ERR timeout") return fail("PC {} did not answer", pc);
    if (reply == "ERR blocked") return fail("too many attempts from this network");
    return read_paired(reply, true);
}

Result<PairingMode> read_join_reply(std::string_view reply) {
    return read_paired(reply, false);
}

std::string help_line(const HelpRequest& request) {
    // The line has room for a fourth text, which the form does not ask for.
    return fmt::format("HELP {} {} {} {} -", request.id, help_word(request.name), help_word(request.contact),
                       help_word(request.problem));
}

Result<uint32_t> read_help_reply(std::string_view reply) {
    if (const auto number = third_word(reply, "HELP", "OK")) return parse_unsigned<uint32_t>(*number).value_or(0);
    if (third_word(reply, "HELP", "ERR") == "busy") return fail("busy");
    return fail("offline");
}

Result<uint32_t> read_wake_reply(std::string_view reply) {
    if (const auto number = third_word(reply, "WAKE", "OK")) return parse_unsigned<uint32_t>(*number).value_or(1);
    return fail("{}", quoted_excerpt(third_word(reply, "WAKE", "ERR").value_or("offline")));
}

std::vector<platform::Endpoint> read_lookup_reply(std::string_view reply) {
    std::vector<platform::Endpoint> addresses;
    for (const std::string_view piece : split(after_prefix(reply, "LAN ").value_or(""), ',')) {
        if (const auto address = parse_endpoint(trim(piece))) addresses.push_back(*address);
    }
    return addresses;
}

std::optional<std::vector<bool>> read_online_reply(std::string_view reply, size_t id_count) {
    const auto words = after_prefix(reply, "ONLINE ");
    if (!words) return std::nullopt;
    std::vector<bool> flags;
    for (const std::string_view word : split_words(*words)) flags.push_back(word == "1");
    if (flags.size() != id_count) return std::nullopt;
    return flags;
}

std::optional<ServerNotice> read_notice(std::string_view text) {
    if (const auto rest = after_prefix(text, "WAKE ")) return WakeNotice{std::string(*rest)};
    if (const auto rest = after_prefix(text, "INCOMING ")) return read_incoming(*rest);
    if (const auto rest = after_prefix(text, "PERMS ")) {
        if (const auto bits = parse_unsigned<uint16_t>(trim(*rest))) return PermsNotice{PermissionBits{*bits}};
    }
    return std::nullopt;
}

}  // namespace tulm
