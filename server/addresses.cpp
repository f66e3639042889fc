#include "server/addresses.h"

#include <algorithm>

namespace tulm::server {
namespace {

constexpr std::string_view PROBE_MARK = "OSKA?";
constexpr std::string_view ANSWER_MARK = "OSKA!";
constexpr size_t NONCE_SIZE = 8;
constexpr size_t IPV6_NETWORK_SIZE = 8;
constexpr size_t IPV6_SITE_SIZE = 6;
constexpr std::string_view IPV6_NETWORK_SUFFIX = "/64";

asio::ip::address_v6 with_prefix(asio::ip::address_v6 address, size_t prefix_size) {
    auto bytes = address.to_bytes();
    std::fill(bytes.begin() + static_cast<ptrdiff_t>(prefix_size), bytes.end(), 0);
    return asio::ip::address_v6(bytes);
}

/// A socket that serves both families reports an IPv4 client as "::ffff:192.0.2.1".
asio::ip::address unmapped(const asio::ip::address& address) {
    if (!address.is_v6() || !address.to_v6().is_v4_mapped()) return address;
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
}

}  // namespace

Network network_of(const asio::ip::address& address) {
    const asio::ip::address plain = unmapped(address);
    if (plain.is_v4()) return plain.to_string();
    return with_prefix(plain.to_v6(), IPV6_NETWORK_SIZE).to_string() + std::string(IPV6_NETWORK_SUFFIX);
}

Origin origin_of(const asio::ip::address& address) {
    const asio::ip::address plain = unmapped(address);
    Network network = network_of(plain);
    // One site often has a whole /48.
    Network site = plain.is_v4() ? network : with_prefix(plain.to_v6(), IPV6_SITE_SIZE).to_string() + "/48";
    return {std::move(network), std::move(site)};
}

std::string endpoint_text(const asio::ip::address& address, uint16_t port) {
    const asio::ip::address plain = unmapped(address);
    if (plain.is_v4()) return fmt::format("{}:{}", plain.to_string(), port);
    return fmt::format("[{}]:{}", plain.to_string(), port);
}

std::optional<Bytes> answer_probe(ByteView datagram, const udp::endpoint& sender) {
    if (datagram.size() != PROBE_MARK.size() + NONCE_SIZE || !as_text(datagram).starts_with(PROBE_MARK)) {
        return std::nullopt;
    }
    Bytes answer;
    ByteWriter(answer)
        .text(ANSWER_MARK)
        .bytes(datagram.last(NONCE_SIZE))
        .text(endpoint_text(sender.address(), sender.port()));
    return answer;
}

}  // namespace tulm::server
