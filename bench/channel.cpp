// The encrypted channel against the two things it is made of: loopback TCP and the cipher.
#include "bench/throughput.h"

namespace tulm::bench {
namespace {

double bare_tcp_rate() {
    const auto ends = test::stream_pair();
    const Bytes chunk(CHUNK_SIZE);
    Bytes arrived(CHUNK_SIZE);
    return rate_of([&] {
        const std::jthread sending([&] {
            for (size_t i = 0; i < CHUNKS; ++i) ends.viewer.write_all(chunk).value();
        });
        for (size_t i = 0; i < CHUNKS; ++i) read_exact(ends.host, arrived).value();
    });
}

double bare_cipher_rate() {
    Cipher cipher({});
    Bytes record(CHUNK_SIZE + Cipher::TAG_SIZE);
    return rate_of([&] {
        for (size_t i = 0; i < CHUNKS; ++i) DoNotOptimize(cipher.seal({}, record));
    });
}

}  // namespace
}  // namespace tulm::bench

int main() {
    using namespace tulm::bench;
    const double tcp = bare_tcp_rate();
    const double cipher = bare_cipher_rate();
    const double channel = channel_rate();
    report("channel", 100 * channel / std::min(tcp, cipher), "%", at_least(50),
           fmt::format("{:.0f} MB/s; TCP {:.0f}, cipher {:.0f}", channel, tcp, cipher));
}
