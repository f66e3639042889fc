#include "platform/adapters.h"

#include "platform/windows/win32.h"

// These two need Winsock's declarations.
#include <ws2ipdef.h>

#include <iphlpapi.h>

namespace tulm::platform {
namespace {

/// The system's linked list, which starts at the first byte; empty on failure.
Bytes read_adapter_list() {
    constexpr ULONG FLAGS =
        GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST;
    // The list may grow again between two calls.
    constexpr int MAX_CALLS = 3;
    ULONG size = 32768;
    for (int call = 0; call < MAX_CALLS; ++call) {
        Bytes list(size);
        const ULONG result =
            GetAdaptersAddresses(AF_INET, FLAGS, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(list.data()), &size);
        if (result == NO_ERROR) return list;
        if (result != ERROR_BUFFER_OVERFLOW) break;
    }
    return {};
}

NetworkAdapter describe(const IP_ADAPTER_ADDRESSES& entry) {
    NetworkAdapter adapter{
        .description = entry.Description ? win::narrow(entry.Description) : "",
        .is_ethernet_or_wifi = entry.IfType == IF_TYPE_ETHERNET_CSMACD || entry.IfType == IF_TYPE_IEEE80211,
        .is_up = entry.OperStatus == IfOperStatusUp,
        .has_gateway = entry.FirstGatewayAddress != nullptr,
    };
    constexpr int ADDRESS_END = offsetof(sockaddr_in, sin_addr) + sizeof(in_addr);
    for (const auto* unicast = entry.FirstUnicastAddress; unicast; unicast = unicast->Next) {
        if (!unicast->Address.lpSockaddr || unicast->Address.iSockaddrLength < ADDRESS_END) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
        adapter.addresses.push_back(std::bit_cast<ByteArray<4>>(address->sin_addr));
    }
    return adapter;
}

}  // namespace

std::vector<NetworkAdapter> network_adapters() {
    const Bytes list = read_adapter_list();
    if (list.empty()) return {};
    std::vector<NetworkAdapter> adapters;
    for (const auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.data()); entry; entry = entry->Next) {
        adapters.push_back(describe(*entry));
    }
    return adapters;
}

}  // namespace tulm::platform
