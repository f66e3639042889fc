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
#include "server/budget.h"
#include "server/limits.h"
#include "server/origin_limiter.h"
#include "server/rate_limiter.h"
#include "server/request.h"
#include "server/reserve.h"
#include "server/store.h"

namespace tulm::server {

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

/// A connection that was let in, and what is to be done to make room for it.
struct Admission {
    ClientId client = 0;
    Actions actions;
};

class Switchboard {
public:
    Switchboard(Store store, const Limits& limits);
    /// Saves what is still unsaved, and says on the standard error what could not be.
    ~Switchboard();
    Switchboard(const Switchboard&) = delete;
    Switchboard& operator=(const Switchboard&) = delete;

    /// A connection was made. It may take the place of another that has said less (`ConnectionBudget`).
    [[nodiscard]] Admission admit(const Origin& origin, Instant now);
    /// A client sent its request line. It fails only when the store does. Then no one else has been told anything or
    /// sent away, and the client, which has used up its request, is to be dropped.
    [[nodiscard]] Result<Actions> handle(ClientId client, std::string_view line, Instant now);
    /// A connection has ended, for whatever reason. Each admitted client leaves exactly once.
    [[nodiscard]] Actions leave(ClientId client);
    /// Time has passed.
    [[nodiscard]] Actions expire(Instant now);
    /// Counts a UDP probe from the network, unless it has sent too many of late and is to be ignored.
    [[nodiscard]] bool answers_probe(const Network& network, Instant now);
    /// Saves the records whose wait is over. What fails to be saved is tried again next time.
    [[nodiscard]] Result<> save_due(Instant now);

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
        Origin origin;
        Stage stage;
    };

    Result<Actions> serve(Client& client, const RegisterRequest& request, Instant now);
    Result<Actions> serve(Client& client, const ConnectRequest& request, Instant now);
    Result<Actions> serve(Client& client, const JoinRequest& request, Instant now);
    Result<Actions> serve(Client& client, const HelpRequest& request, Instant now);
    Result<Actions> serve(Client& client, const WakeRequest& request, Instant now);
    Result<Actions> serve(Client& client, const LookupRequest& request, Instant now);
    Result<Actions> serve(Client& client, const OnlineRequest& request, Instant now);

    /// What the line may take the place of, if every place is taken: only a registration that will be made takes
    /// that of another.
    Result<Claim> claim_of(const Client& client, const std::optional<Request>& request, Instant now);
    /// "ERR id-taken" or "ERR blocked", or none if the PC may register.
    [[nodiscard]] std::optional<std::string_view> refusal_of(const Client& client, const RegisterRequest& request,
                                                             const std::optional<PcRecord>& known, Instant now) const;
    /// Takes away the client's registration or pairing token, if it has one.
    void retire(Client& client);
    /// The last thing that a client is told.
    Actions answer(Client& client, std::string line);
    /// Sends away those whose places are taken.
    void make_room(const std::vector<ClientId>& crowded, Actions& actions);
    /// What the store says of a PC, with what has not been saved yet.
    Result<std::optional<PcRecord>> find_pc(PcId id);
    /// Saves a known PC's changed record at most once per `save_interval`, and a new one at once.
    Result<> save_pc(PcId id, const PcRecord& record, bool is_new, Instant now);
    /// The registration of a PC that is online in this network.
    [[nodiscard]] const Registered* find_neighbour(PcId id, const Network& network) const;
    [[nodiscard]] std::vector<ClientId> wake_helpers(const Network& network) const;

    Store store_;
    Limits limits_;
    ClientId next_client_ = 1;
    std::map<ClientId, Client> clients_;
    std::map<Network, std::set<ClientId>> networks_;
    std::map<PcId, ClientId> online_;
    std::map<PairingToken, ClientId> callers_;
    ConnectionBudget budget_{limits_};
    struct Unsaved {
        PcRecord record;
        Instant due;
    };
    std::map<PcId, Unsaved> unsaved_;
    /// When each PC's record was last saved, for as long as that holds back the next save.
    std::map<PcId, Instant> saved_at_;
    /// Those that remember at most so many forget the key that is nearest to its whole allowance again. A crowd of
    /// sites or networks that would have another's count forgotten must first use more than that one has of late,
    /// from each of as many sites or networks.
    OriginLimiter<> new_ids_{limits_.new_ids_per_network, limits_.new_ids_per_site, SIZE_MAX, MAX_REMEMBERED};
    OriginLimiter<> ids_asked_{limits_.ids_asked_per_network, limits_.ids_asked_per_site, MAX_REMEMBERED,
                               MAX_REMEMBERED};
    RateLimiter<Network> attempts_per_network_{limits_.attempts_per_network};
    Reserve<PcId> attempts_per_pc_{limits_.attempts_per_pc, limits_.attempts_kept, limits_.attempts_per_caller};
    RateLimiter<Network> help_per_network_{limits_.help_per_network};
    RateLimiter<PcId> help_per_pc_{limits_.help_per_pc};
    Reserve<> help_in_all_{limits_.help_in_all, limits_.help_kept, limits_.help_asked_seldom};
    /// A probe's source costs nothing to forge, so a crowd can have a victim's count forgotten, but only by sending
    /// more probes from each of as many other sources than the victim was answered of late: the victim gets a small
    /// part of what the crowd sends. A memory that refused those it had no room for would instead leave every new
    /// network without a direct path.
    RateLimiter<Network> probes_per_network_{limits_.probes_per_network, MAX_REMEMBERED};
};

}  // namespace tulm::server
