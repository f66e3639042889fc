// One WebSocket connection to the rendezvous and relay server.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "net/address.h"
#include "net/runtime.h"

namespace tulm {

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
