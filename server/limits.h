// How much the server lets one PC or one network ask of it, and how long it waits for them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/time.h"

namespace tulm::server {

/// So many at once, and after that one per interval.
struct Rate {
    int burst = 0;
    Duration interval{};
};

struct Limits {
    /// From the TCP connection to the end of the request line.
    Duration request_wait = 10s;
    /// For the TLS handshake, from the client's first byte, and for the WebSocket handshake after it.
    Duration handshake_wait = 5s;
    /// From `CONNECT` to the PC's `JOIN`.
    Duration join_wait = 20s;
    /// A client is pinged after half of this, and dropped when all of it has passed without a sign of life.
    Duration silence = 90s;
    /// How long a client that is sent away has to read what is still on its way to it.
    Duration closing_wait = 30s;

    /// Connections open at once, in all. The server lowers it to what its descriptor limit allows.
    size_t connections = 10'000;
    /// Of those, the most that have not sent their request line yet, handshakes included: in all, and from one
    /// network. A new connection sends the oldest of them away, so that a crowd that says nothing holds no place for
    /// long.
    size_t unspoken = 1'000;
    /// As many as an office has under way when it starts 500 PCs together, so that none of theirs is cut off.
    size_t unspoken_per_network = 500;
    /// New connections over TLS from one network, and from one IPv6 site; the rest are reset as they are accepted,
    /// before any cryptography. An office of 500 PCs behind one address that start together registers with half the
    /// burst, and the presence questions of their home windows take some 25 a second after that. A handshake costs the
    /// server's thread about 0.3 ms with a P-256 key, so 30 networks at the full rate still leave it more than half of
    /// its time.
    Rate handshakes_per_network{1000, 25ms};
    Rate handshakes_per_site{2000, 12500us};
    /// Connections from one network that have sent their request line: its PCs, their sessions and their questions.
    /// The IPv6 networks of one /48 may hold as many together, or one site could take the whole server.
    size_t connections_per_network = 1000;
    /// A known PC's changed details are saved at most this often; the server keeps the latest in the meantime.
    Duration save_interval = 60s;
    /// An office that starts 500 new PCs together claims their IDs at once, and then 120 an hour: at most 3,380 in a
    /// day, where a squatter would need 266,000 network-days for the 900 million IDs. A /48 holds 65,536 IPv6
    /// networks, so it counts as well, as two such offices.
    Rate new_ids_per_network{500, 30s};
    Rate new_ids_per_site{1000, 15s};
    /// Counts the IDs of `ONLINE` and `LOOKUP`. A home window asks after at most 100 every 20 s, so this serves an
    /// office of 80 with room to spare, even if 40 of them start at once; and a network would need 20 days to ask
    /// after every ID.
    Rate ids_asked_per_network{4000, 2ms};
    Rate ids_asked_per_site{8000, 1ms};
    /// Counts `CONNECT` and `WAKE`.
    Rate attempts_per_network{120, 2s};
    /// Shared between the networks that call the PC: see `Reserve`.
    Rate attempts_per_pc{30, 1s};
    /// A network within this, whose IPv6 site is within it too, counts as calling the PC seldom. Every attempt counts,
    /// also one refused as busy.
    Rate attempts_per_caller{3, 20s};
    /// The part of a PC's allowance that only networks that call it seldom may take.
    int attempts_kept = 10;
    Rate help_per_network{30, 20s};
    Rate help_per_pc{5, 60s};
    /// The data file grows with each, and someone reads them all.
    Rate help_in_all{100, 30s};
    /// The part of that which only networks that ask seldom may take: one network may ask more often than the total
    /// allows, and would otherwise keep everyone else's requests out. A network within this, whose IPv6 site is within
    /// it too, asks seldom; every request counts, also one refused.
    int help_kept = 20;
    Rate help_asked_seldom{3, 200s};
    /// The answer is larger than the probe, so a forged source would make the server flood that address.
    Rate probes_per_network{30, 100ms};
};

}  // namespace tulm::server
