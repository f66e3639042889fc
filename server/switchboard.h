// Every decision of the server: who is online, what each request is answered, who is paired with whom, and who has
// waited too long. It knows no socket. It is told what happened and returns what is to be done about it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/time.h"
#include "server/limits.h"
#include "server/pc_attempts.h"
#include "server/request.h"
#include "server/store.h"

namespace tulm::server {

/// Names one connection, and is never used for another.
using ClientId = uint64_t;

/// Send the client a line of text.
struct Tell {
    ClientId client = 0;
    std::string line;

    bool operator==(const Tell&) const = default;
};

/// From now on, pass the binary messages of each to the other.
struct Pair {
    ClientId viewer = 0;
    ClientId host = 0;

    bool operator==(const Pair&) const = default;
};

/// Close the connection once the client has been sent all that is meant for it.
struct Dismiss {
    ClientId client = 0;

    bool operator==(const Dismiss&) const = default;
};

/// Close the connection at once.
struct Drop {
    ClientId client = 0;

    bool operator==(const Drop&) const = default;
};

using Action = std::variant<Tell, Pair, Dismiss, Drop>;
/// To be done in order. They name only clients that have not left.
using Actions = std::vector<Action>;

class Switchboard {
public:
    Switchboard(Store store, const Limits& limits);

    /// A connection was made. None if its network has too many already.
    [[nodiscard]] std::optional<ClientId> admit(const Network& network, Instant now);
    /// A client sent its request line. It fails only when the store does, and then nothing has changed.
    [[nodiscard]] Result<Actions> handle(ClientId client, std::string_view line, Instant now);
    /// A connection has ended, for whatever reason. Each admitted client leaves exactly once.
    [[nodiscard]] Actions leave(ClientId client);
    /// Time has passed.
    [[nodiscard]] Actions expire(Instant now);
    /// Counts a UDP probe from the network, unless it has sent too many of late and is to be ignored.
    [[nodiscard]] bool answers_probe(const Network& network, Instant now);

private:
    struct Arriving {
        Instant deadline;
    };
    struct Registered {
        PcId id;
        std::string lan_addresses;
    };
    struct Calling {
        PairingToken token;
        Instant deadline;
    };
    struct Paired {
        ClientId peer;
    };
    struct Leaving {};
    using Stage = std::variant<Arriving, Registered, Calling, Paired, Leaving>;

    struct Client {
        ClientId id;
        Network network;
        Stage stage;
    };

    Result<Actions> serve(Client& client, const RegisterRequest& request, Instant now);
    Result<Actions> serve(Client& client, const ConnectRequest& request, Instant now);
    Result<Actions> serve(Client& client, const JoinRequest& request, Instant now);
    Result<Actions> serve(Client& client, const HelpRequest& request, Instant now);
    Result<Actions> serve(Client& client, const WakeRequest& request, Instant now);
    Result<Actions> serve(Client& client, const LookupRequest& request, Instant now);
    Result<Actions> serve(Client& client, const OnlineRequest& request, Instant now);

    /// Takes away the client's registration or pairing token, if it has one.
    void retire(Client& client);
    /// The last thing that a client is told.
    Actions answer(Client& client, std::string line);
    /// The registration of a PC that is online in this network.
    [[nodiscard]] const Registered* find_neighbour(PcId id, const Network& network) const;
    [[nodiscard]] std::vector<ClientId> wake_helpers(const Network& network) const;
    /// Counts the IDs that the network asks after, unless they are too many.
    [[nodiscard]] bool may_ask(const Network& network, size_t id_count, Instant now);

    Store store_;
    Limits limits_;
    ClientId next_client_ = 1;
    std::map<ClientId, Client> clients_;
    std::map<Network, std::set<ClientId>> networks_;
    std::map<PcId, ClientId> online_;
    std::map<PairingToken, ClientId> callers_;
    RateLimiter<Network> new_ids_per_network_{limits_.new_ids_per_network};
    RateLimiter<Network> new_ids_per_site_{limits_.new_ids_per_site, MAX_REMEMBERED};
    RateLimiter<Network> ids_asked_per_network_{limits_.ids_asked_per_network, MAX_REMEMBERED};
    RateLimiter<Network> ids_asked_per_site_{limits_.ids_asked_per_site, MAX_REMEMBERED};
    RateLimiter<Network> attempts_per_network_{limits_.attempts_per_network};
    PcAttempts attempts_per_pc_{limits_};
    RateLimiter<Network> help_per_network_{limits_.help_per_network};
    RateLimiter<PcId> help_per_pc_{limits_.help_per_pc};
    RateLimiter<std::monostate> help_in_all_{limits_.help_in_all};
    RateLimiter<Network> probes_per_network_{limits_.probes_per_network, MAX_REMEMBERED};
};

}  // namespace tulm::server
