#include "net/address.h"

#include <algorithm>

#include <boost/asio/ip/address.hpp>

#include "base/text.h"

namespace tulm {
namespace {

constexpr uint16_t PLAIN_WEB_PORT = 80;
constexpr uint16_t TLS_WEB_PORT = 443;
constexpr std::string_view SCHEME_END = "://";

/// Systems disagree about short forms and about leading zeros, so both are refused.
bool is_ipv4_address(std::string_view text) {
    const auto is_octet = [](std::string_view digits) {
        const auto value = parse_unsigned<uint8_t>(digits);
        return value && std::to_string(*value) == digits;
    };
    const auto octets = split(text, '.');
    return octets.size() == 4 && std::ranges::all_of(octets, is_octet);
}

bool is_ipv6_address(const std::string& text) {
    if (text.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
    boost::system::error_code error;
    boost::asio::ip::make_address_v6(text, error);
    return !error;
}

/// Anything else could break out of the request line or of a header.
bool is_visible_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char character) { return character > ' ' && character <= '~'; });
}

/// "This network" (0.0.0.0/8), loopback, multicast and the reserved block with the limited broadcast at its end.
bool can_be_unicast_peer(const boost::asio::ip::address_v4& address) {
    const uint8_t first = address.to_bytes()[0];
    constexpr uint8_t THIS_NETWORK = 0;
    constexpr uint8_t FIRST_RESERVED = 240;
    return first != THIS_NETWORK && !address.is_loopback() && !address.is_multicast() && first < FIRST_RESERVED;
}

/// The IPv4 address inside a NAT64 (64:ff9b::/96), 6to4 (2002::/16) or IPv4-translated (::ffff:0:0:0/96) address: a
/// gateway takes what is sent there on to that address.
std::optional<boost::asio::ip::address_v4> carried_ipv4(const boost::asio::ip::address_v6& address) {
    const auto bytes = address.to_bytes();
    const auto starts_with = [&](std::initializer_list<uint8_t> prefix) {
        return std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    const auto ipv4_at = [&](size_t offset) {
        boost::asio::ip::address_v4::bytes_type ipv4{};
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), ipv4.size(), ipv4.begin());
        return boost::asio::ip::address_v4(ipv4);
    };
    constexpr size_t LAST_FOUR = 12;
    constexpr size_t AFTER_6TO4_PREFIX = 2;
    if (starts_with({0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0})) return ipv4_at(LAST_FOUR);
    if (starts_with({0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0})) return ipv4_at(LAST_FOUR);
    if (starts_with({0x20, 0x02})) return ipv4_at(AFTER_6TO4_PREFIX);
    return std::nullopt;
}

std::optional<boost::asio::ip::address> numeric_address(const std::string& text) {
    boost::system::error_code error;
    auto address = boost::asio::ip::make_address(text, error);
    if (error) return std::nullopt;
    // A mapped IPv4 address is that address, also to the system that sends to it.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}

}  // namespace

Result<HostAndPort> parse_host_and_port(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return fail("no port");
    const std::string_view digits = text.substr(colon + 1);
    const auto port = parse_unsigned<uint16_t>(digits);
    if (!port || digits.starts_with('+')) return fail("invalid port");

    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (host.empty()) return fail("no host");
    return HostAndPort{std::string(host), *port};
}

std::optional<platform::Endpoint> parse_endpoint(std::string_view text) {
    const auto parsed = parse_host_and_port(text);
    if (!parsed) return std::nullopt;
    const bool numeric = text.starts_with('[') ? is_ipv6_address(parsed->host) : is_ipv4_address(parsed->host);
    if (!numeric) return std::nullopt;
    return platform::Endpoint{parsed->host, parsed->port};
}

bool can_be_peer(const platform::Endpoint& peer, const platform::Endpoint& own) {
    const auto address = numeric_address(peer.address);
    if (!address || peer.port == 0) return false;
    if (address->is_loopback()) {
        const auto own_address = numeric_address(own.address);
        return own_address && own_address->is_loopback();
    }
    if (address->is_v4()) return can_be_unicast_peer(address->to_v4());
    const auto v6 = address->to_v6();
    if (const auto ipv4 = carried_ipv4(v6)) return can_be_unicast_peer(*ipv4);
    // In ::/96 lie only the unspecified address, loopback and the long deprecated IPv4-compatible form.
    const auto bytes = v6.to_bytes();
    constexpr size_t COMPATIBLE_PREFIX = 12;
    const bool low =
        std::all_of(bytes.begin(), bytes.begin() + COMPATIBLE_PREFIX, [](uint8_t byte) { return byte == 0; });
    return !low && !v6.is_multicast();
}

Result<WebUrl> parse_url(std::string_view text) {
    const size_t scheme_size = text.find(SCHEME_END);
    if (scheme_size == std::string_view::npos || !is_visible_ascii(text)) return fail("invalid URL");
    WebUrl url{.scheme = to_ascii_lower(text.substr(0, scheme_size))};
    if (!url.uses_tls() && url.scheme != "ws" && url.scheme != "http") return fail("unsupported URL scheme");

    std::string_view rest = text.substr(scheme_size + SCHEME_END.size());
    rest = rest.substr(0, rest.find('#'));
    url.authority = rest.substr(0, rest.find_first_of("/?"));
    url.target = rest.substr(url.authority.size());
    if (!url.target.starts_with('/')) url.target.insert(0, "/");

    const bool has_port = url.authority.contains(':') && !url.authority.ends_with(']');
    const uint16_t usual_port = url.uses_tls() ? TLS_WEB_PORT : PLAIN_WEB_PORT;
    const std::string server = has_port ? url.authority : fmt::format("{}:{}", url.authority, usual_port);
    url.server = TRY(context(parse_host_and_port(server), "invalid URL"));
    return url;
}

Result<WebUrl> follow_location(const WebUrl& base, std::string_view location) {
    const bool has_scheme = location.find(':') < location.find_first_of("/?#");
    if (has_scheme) return parse_url(location);
    if (location.starts_with("//")) return parse_url(fmt::format("{}:{}", base.scheme, location));

    std::string_view kept = std::string_view(base.target).substr(0, base.target.find('?'));
    if (location.starts_with('/')) {
        kept = {};
    } else if (!location.starts_with('?')) {
        kept = kept.substr(0, kept.rfind('/') + 1);
    }
    return parse_url(fmt::format("{}://{}{}{}", base.scheme, base.authority, kept, location));
}

}  // namespace tulm
