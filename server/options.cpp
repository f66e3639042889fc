/*
 * Gathers the arguments into a map from option name to value, checks and converts these into
 * `Options`, and fits the connection count to the descriptor limit. The first fault ends the
 * parsing with a message for the caller. The map only views the arguments, while the names, paths
 * and address in `Options` are copies.
 */
#include "server/options.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/text.h"

namespace tulm::server {
namespace {

using Values = std::map<std::string_view, std::string_view>;

/// The listening sockets, the data file with its log, the standard streams, and the one connection that is accepted
/// before another is sent away to make room for it.
constexpr uint64_t RESERVED_DESCRIPTORS = 32;

constexpr std::array<std::string_view, 6> NAMES{"--listen", "--udp-port", "--data", "--cert", "--key", "--connections"};

// Takes names and values strictly in pairs, so a value may itself look like an option: "--data
// --cert" names a file "--cert".
Result<Values> values_by_name(std::span<const std::string_view> arguments) {
    Values values;
    for (; !arguments.empty(); arguments = arguments.subspan(2)) {
        const std::string_view name = arguments[0];
        if (std::ranges::find(NAMES, name) == NAMES.end()) return fail("unknown option {}", name);
        // This also keeps `subspan(2)` within the arguments when a name comes last.
        if (arguments.size() < 2 || arguments[1].empty()) return fail("{} needs a value", name);
        if (!values.emplace(name, arguments[1]).second) return fail("{} is given twice", name);
    }
    return values;
}

Result<std::string> required(const Values& values, std::string_view name) {
    const auto value = values.find(name);
    if (value == values.end()) return fail("{} is missing", name);
    return std::string(value->second);
}

Result<uint16_t> parse_port(std::string_view text) {
    const auto port = parse_unsigned<uint16_t>(text);
    if (!port) return fail("\"{}\" is not a port", text);
    return *port;
}

std::string without_brackets(std::string_view address) {
    const bool bracketed = address.starts_with('[') && address.ends_with(']');
    return std::string(bracketed ? address.substr(1, address.size() - 2) : address);
}

}  // namespace

// A limit of 1024 leaves room for 992 connections. Up to 64, half the limit is taken instead, so
// 40 gives 20 and the subtraction cannot wrap around.
size_t connections_within(size_t wanted, uint64_t descriptor_limit) {
    const uint64_t room =
        descriptor_limit > 2 * RESERVED_DESCRIPTORS ? descriptor_limit - RESERVED_DESCRIPTORS : descriptor_limit / 2;
    return static_cast<size_t>(std::min<uint64_t>(wanted, room));
}

Result<Options> parse_options(std::span<const std::string_view> arguments) {
    const Values values = TRY(values_by_name(arguments));
    const std::string listen = TRY(required(values, "--listen"));
    // The last colon, because an IPv6 address has colons of its own: "[::]:443" splits into "[::]"
    // and "443".
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return fail("--listen needs an address and a port");

    Options options;
    options.address = without_brackets(listen.substr(0, colon));
    options.port = TRY(parse_port(listen.substr(colon + 1)));
    options.udp_port = TRY(parse_port(TRY(required(values, "--udp-port"))));
    options.data_file = TRY(required(values, "--data"));
    if (const auto connections = values.find("--connections"); connections != values.end()) {
        const auto count = parse_unsigned<size_t>(connections->second);
        if (!count || *count == 0) return fail("\"{}\" is not a number of connections", connections->second);
        options.connections = *count;
    }
    // Either option demands the other, so a certificate is never left without its key.
    if (values.contains("--cert") || values.contains("--key")) {
        options.certificate.emplace();
        options.certificate->chain = TRY(required(values, "--cert"));
        options.certificate->key = TRY(required(values, "--key"));
    }
    return options;
}

}  // namespace tulm::server
