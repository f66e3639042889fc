#include "core/lan_addresses.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "platform/adapters.h"

namespace tulm {
namespace {

constexpr std::array VIRTUAL_ADAPTER_WORDS{"virtual", "vpn",    "tunnel",  "tap-",     "zerotier",
                                           "hamachi", "wintun", "hyper-v", "bluetooth"};

bool leads_to_the_lan(const platform::NetworkAdapter& adapter) {
    const std::string description = to_ascii_lower(adapter.description);
    return adapter.is_ethernet_or_wifi && adapter.is_up && adapter.has_gateway &&
           std::ranges::none_of(VIRTUAL_ADAPTER_WORDS, [&](const char* word) { return description.contains(word); });
}

bool is_loopback_or_link_local(const ByteArray<4>& address) {
    return address[0] == 127 || (address[0] == 169 && address[1] == 254);
}

}  // namespace

std::vector<std::string> lan_ipv4_addresses() {
    std::vector<std::string> texts;
    for (const platform::NetworkAdapter& adapter : platform::network_adapters()) {
        if (!leads_to_the_lan(adapter)) continue;
        for (const ByteArray<4>& address : adapter.addresses) {
            if (is_loopback_or_link_local(address)) continue;
            texts.push_back(fmt::format("{}.{}.{}.{}", address[0], address[1], address[2], address[3]));
        }
    }
    return texts;
}

}  // namespace tulm
