#include "net/direct_path.h"

#include "net/address.h"
#include "net/rendezvous.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr std::string_view WORD_PREFIX = "P2P ";
constexpr std::string_view UNKNOWN_ADDRESS = "none";
constexpr std::string_view USE_LINK = "use";
constexpr std::string_view USE_RELAY = "relay";

constexpr std::string_view PUNCH = "OSKA punch";
constexpr int PUNCH_COUNT = 4;

Task<bool> send_p2p_word(RelaySocket& socket, std::string_view word) {
    const std::string line = fmt::format("{}{}", WORD_PREFIX, word);
    const Result<> sent = co_await socket.send_binary(as_bytes(line));
    co_return sent.has_value();
}

/// The word in the next binary message; empty if there is none.
Task<std::string> read_p2p_line(RelaySocket& socket, Duration limit) {
    const Instant deadline = Clock::now() + limit;
    for (;;) {
        const Result<RelayMessage> message = co_await socket.receive(deadline);
        if (!message) co_return "";
        if (message->kind == RelayMessage::Kind::Text) continue;
        const std::string_view line = as_text(message->payload);
        if (!line.starts_with(WORD_PREFIX)) co_return "";
        co_return std::string(line.substr(WORD_PREFIX.size()));
    }
}

Task<std::optional<DirectLink>> punch_and_link(Udp::socket socket, Udp::endpoint peer, bool decider,
                                               const DirectPathLimits& limits) {
    for (int i = 0; i < PUNCH_COUNT; ++i) send_datagram(socket, as_bytes(PUNCH), peer);
    Task<Result<DirectLink>> attempt =
        decider ? connect_quic_link(std::move(socket), peer, limits.within(limits.quic_connect))
                : accept_quic_link(std::move(socket), peer, limits.within(limits.quic_accept));
    Result<DirectLink> link = co_await std::move(attempt);
    if (!link) co_return std::nullopt;
    co_return std::move(*link);
}

/// The decider says whether it has a link, and the other side follows. True if the link is to be used.
Task<bool> agree_on_link(RelaySocket& socket, bool decider, bool linked, Duration limit) {
    if (decider) {
        const std::string_view decision = linked ? USE_LINK : USE_RELAY;
        co_return co_await send_p2p_word(socket, decision);
    }
    const std::string decision = co_await read_p2p_line(socket, limit);
    co_return decision == USE_LINK;
}

Result<Udp::socket> open_direct_socket(const Strand& strand) {
    if (platform::env_var_is_set("OSKATULM_NO_P2P")) return fail("the direct path is switched off");
    return open_udp_socket(strand);
}

}  // namespace

Task<std::optional<DirectLink>> try_direct_path(RelaySocket& socket, bool decider, DirectPathLimits limits) {
    // A side without a UDP socket still says all its words, or its peer would take session bytes for them.
    const Strand strand = co_await asio::this_coro::executor;
    Result<Udp::socket> udp = open_direct_socket(strand);
    std::optional<platform::Endpoint> own;
    if (udp) own = co_await query_public_address(*udp, Clock::now() + limits.within(limits.public_address));
    // What the server saw of this PC must be an address that a peer can send to, or announcing it is useless.
    if (own && !can_be_peer(*own, *own)) own.reset();

    const std::string announcement = own ? own->text() : std::string(UNKNOWN_ADDRESS);
    const bool announced = co_await send_p2p_word(socket, announcement);
    if (!announced) co_return std::nullopt;
    const std::string peer_announcement = co_await read_p2p_line(socket, limits.within(limits.announcement));
    std::optional<platform::Endpoint> peer = parse_endpoint(peer_announcement);
    // Or a stranger who calls this PC by its ID could have it send datagrams to any address of its own network.
    if (peer && !(own && can_be_peer(*peer, *own))) peer.reset();

    std::optional<DirectLink> link;
    if (own && peer) link = co_await punch_and_link(std::move(*udp), to_socket_address<Udp>(*peer), decider, limits);
    const bool agreed = co_await agree_on_link(socket, decider, link.has_value(), limits.within(limits.decision));
    if (!agreed) co_return std::nullopt;
    co_return link;
}

}  // namespace tulm
