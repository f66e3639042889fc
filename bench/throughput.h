// The rate of the encrypted channel over loopback, which the other transfer benchmarks are measured against.
#pragma once

#include <thread>

#include "bench/figures.h"
#include "support/connections.h"

namespace tulm::bench {

inline constexpr size_t CHUNK_SIZE = 256 * 1024;
inline constexpr size_t CHUNKS = 2048;

/// MB/s, at best, of some work that moves `CHUNKS` chunks.
double rate_of(std::invocable auto&& work) {
    return CHUNKS * CHUNK_SIZE / best_seconds_of(3, work) / 1e6;
}

/// MB/s of `FileData` messages from the viewer's end of a connection to the host's.
inline double channel_rate(const test::StreamPair& ends = test::stream_pair()) {
    const SharedSender sender = share_sender(SecureWriter(ends.viewer, {}, ChannelRole::Viewer));
    SecureReader reader(ends.host, {}, ChannelRole::Host);
    const SessionMessage chunk = FileData{1, Bytes(CHUNK_SIZE, 0x5A)};
    return rate_of([&] {
        const std::jthread sending([&] {
            for (size_t i = 0; i < CHUNKS; ++i) send_message(sender, chunk);
        });
        for (size_t i = 0; i < CHUNKS; ++i) DoNotOptimize(reader.read_message().value());
    });
}

}  // namespace tulm::bench
