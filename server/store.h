// What the server remembers across restarts, in one SQLite file: whose each ID is, how to wake it, and help requests.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/crypto.h"
#include "base/error.h"
#include "server/request.h"

struct sqlite3;

namespace tulm::server {

/// Where a client is, seen from the internet: its public IPv4 address, or the /64 of its IPv6 address.
using Network = std::string;

struct PcRecord {
    Digest key_hash{};
    std::string mac_addresses;
    /// Where it last registered from.
    Network network;

    bool operator==(const PcRecord&) const = default;
};

class Store {
public:
    /// Makes the file if there is none. ":memory:" gives a store that keeps nothing.
    [[nodiscard]] static Result<Store> open(const std::string& path);

    [[nodiscard]] Result<std::optional<PcRecord>> find_pc(PcId id);
    [[nodiscard]] Result<> save_pc(PcId id, const PcRecord& record);
    /// Returns the request's number. Numbers start at 1 and are never used twice.
    [[nodiscard]] Result<int64_t> add_help_request(const HelpRequest& request);

private:
    struct Close {
        void operator()(sqlite3* database) const;
    };

    explicit Store(sqlite3* database) : database_(database) {}

    std::unique_ptr<sqlite3, Close> database_;
};

}  // namespace tulm::server
