#include "net/wake.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "core/lan_addresses.h"
#include "core/run_program.h"
#include "net/sockets.h"
#include "platform/console.h"

namespace tulm {
namespace {

constexpr size_t MAC_SIZE = 6;
constexpr size_t MAX_REPORTED_MACS = 4;
constexpr int MAC_REPEATS = 16;
constexpr std::array<uint16_t, 2> WAKE_PORTS{9, 7};
constexpr std::array NOT_PHYSICAL_WORDS{"virtual",  "vpn",      "tunnel",  "bluetooth", "tap-",    "hyper-v",
                                        "miniport", "zerotier", "hamachi", "wintun",    "loopback"};

/// A line holds the quoted connection name, description, physical address and transport name.
std::optional<std::string> physical_mac_in(std::string_view line) {
    const std::string separated = replace_all(line, R"(",")", "\n");
    const auto fields = split(separated, '\n');
    if (fields.size() < 3) return std::nullopt;

    const std::string description = to_ascii_lower(fields[1]);
    const auto is_mentioned = [&](const char* word) { return description.contains(word); };
    if (std::ranges::any_of(NOT_PHYSICAL_WORDS, is_mentioned)) return std::nullopt;

    std::string digits = to_ascii_upper(fields[2]);
    std::erase_if(digits, [](char character) { return !std::string_view("0123456789ABCDEF").contains(character); });
    if (digits.size() != 2 * MAC_SIZE) return std::nullopt;
    return digits;
}

std::string ask_getmac() {
    const auto output = output_of(
        {.program = platform::tool_path(platform::SystemTool::Getmac), .arguments = {"/v", "/fo", "csv", "/nh"}});
    return parse_getmac_csv(output.value_or(""));
}

void broadcast(ByteView packet, std::span<const platform::Endpoint> targets) {
    Result<Udp::socket> socket = open_udp_socket(new_strand());
    if (!socket) return;
    IoError ignored;
    socket->set_option(Udp::socket::broadcast(true), ignored);
    for (const platform::Endpoint& target : targets) send_datagram(*socket, packet, to_socket_address<Udp>(target));
}

}  // namespace

const std::string& physical_mac_addresses() {
    static const std::string text = ask_getmac();
    return text;
}

std::string parse_getmac_csv(std::string_view text) {
    std::vector<std::string> macs;
    for (const std::string_view line : split_lines(text)) {
        const auto mac = physical_mac_in(line);
        if (mac && std::ranges::find(macs, *mac) == macs.end()) macs.push_back(*mac);
        if (macs.size() == MAX_REPORTED_MACS) break;
    }
    return join(macs, ",");
}

std::optional<Bytes> magic_packet(std::string_view mac_text) {
    const Result<Bytes> mac = from_hex(trim(mac_text));
    if (!mac || mac->size() != MAC_SIZE) return std::nullopt;
    Bytes packet(MAC_SIZE, 0xFF);
    for (int i = 0; i < MAC_REPEATS; ++i) ByteWriter(packet).bytes(*mac);
    return packet;
}

std::vector<platform::Endpoint> wake_targets(std::span<const std::string> lan_addresses) {
    std::vector<platform::Endpoint> targets;
    const auto add = [&](const std::string& address) {
        for (const uint16_t port : WAKE_PORTS) targets.push_back({address, port});
    };
    add("255.255.255.255");
    for (const std::string& address : lan_addresses) add(address.substr(0, address.rfind('.')) + ".255");
    return targets;
}

std::vector<std::string_view> macs_to_wake(std::string_view mac_list) {
    std::vector<std::string_view> macs;
    for (const std::string_view mac_text : split(mac_list, ',')) {
        if (macs.size() == MAX_REPORTED_MACS) break;
        if (magic_packet(mac_text)) macs.push_back(mac_text);
    }
    return macs;
}

void send_wake_packet(std::string_view mac_list) {
    const auto targets = wake_targets(lan_ipv4_addresses());
    for (const std::string_view mac_text : macs_to_wake(mac_list)) {
        print_line("sending a wake-up packet for {}", mac_text);
        broadcast(magic_packet(mac_text).value(), targets);
    }
}

}  // namespace tulm
