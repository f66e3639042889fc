// One WebSocket connection to the rendezvous and relay server.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "net/address.h"
#include "net/runtime.h"

namespace tulm {

/// The largest message that a server sends. It passes on none larger than this from the other PC, four times what
/// one read of the session's bridge sends, and its own lines are far shorter: the answer to the longest request that it
/// takes (32 KiB of IDs) is a few KiB. A longer message fails the connection.
inline constexpr size_t MAX_RELAY_MESSAGE_SIZE = 1024 * 1024;

struct RelayMessage {
    enum class Kind {
        Text,
        Binary,
        /// A close message, or the end of the stream.
        Closed,
        /// The deadline came first. The connection is still sound, and nothing is lost.
        Nothing,
    };

    Kind kind = Kind::Nothing;
    /// Valid until the next `receive`.
    ByteView payload;
};

/// Belongs to the strand that opened it. One task may receive while another sends. Pings are answered while a task
/// receives. Destroying it drops the connection without a close message.
class RelaySocket {
public:
    /// With an `address`, connects there instead of looking up the URL's host; the certificate must still be the
    /// host's. Fails with `ErrorKind::NotFound` if no TCP connection came about.
    static Task<Result<RelaySocket>> open(const WebUrl& url, std::optional<platform::Endpoint> address,
                                          Instant deadline);

    RelaySocket(RelaySocket&&) = default;
    ~RelaySocket();

    Task<Result<RelayMessage>> receive(Instant deadline = NEVER);
    /// Waits for as long as it takes, and keeps the connection alive: the first call pings at once.
    Task<Result<RelayMessage>> receive_pinging(Duration period);
    Task<Result<>> send_text(std::string_view text);
    Task<Result<>> send_binary(ByteView bytes);

    /// Sends a close message and waits for the server's, which proves that it has read all that came before.
    Task<> say_goodbye(Instant deadline);
    /// Drops the connection, which ends every wait on it.
    void close();

private:
    struct State;
    explicit RelaySocket(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace tulm
