// Wake-on-LAN: the addresses under which this PC can be woken, and waking a neighbour.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "platform/socket.h"

namespace tulm {

/// Up to four, each as 12 upper-case hex digits, joined by ",". The first call runs getmac and waits for it.
[[nodiscard]] const std::string& physical_mac_addresses();
[[nodiscard]] std::string parse_getmac_csv(std::string_view text);

/// None unless the text, apart from white space around it, is 12 hex digits.
[[nodiscard]] std::optional<Bytes> magic_packet(std::string_view mac_text);
/// The general broadcast and that of each address's /24 network, on both of the usual ports.
[[nodiscard]] std::vector<platform::Endpoint> wake_targets(std::span<const std::string> lan_addresses);

/// The readable addresses of a list separated by ",", at most as many as a PC reports: the server keeps no more, so a
/// longer list is not a well-behaved server's, and each would cost a round of broadcasts.
[[nodiscard]] std::vector<std::string_view> macs_to_wake(std::string_view mac_list);
/// Broadcasts a magic packet for each of `macs_to_wake`.
void send_wake_packet(std::string_view mac_list);

}  // namespace tulm
