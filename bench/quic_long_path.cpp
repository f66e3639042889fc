// How much of a long, fast path the direct link fills: 100 Mbit/s with a round trip of 100 ms.
#include "bench/figures.h"
#include "support/quic_ends.h"
#include "support/udp_proxy.h"

int main() {
    using namespace tulm;
    constexpr double PATH_BITS_PER_SECOND = 100e6;
    const Bytes file(128 * 1024 * 1024, 0x5A);

    size_t received = 0;
    test::QuicReceiver receiver([&](ByteView bytes) { received += bytes.size(); });
    const test::UdpProxy path(receiver.port(), {.delay = 50ms, .bits_per_second = PATH_BITS_PER_SECOND});
    // The handshake and the slow start count too.
    const double seconds = bench::seconds_of([&] {
        test::must(block_on(test::send_over_quic(file, path.endpoint())));
        test::must(receiver.wait());
    });
    if (received != file.size()) fatal("not all of the file arrived");

    const double bits_per_second = 8.0 * static_cast<double>(received) / seconds;
    bench::report("quic-long-path", 100 * bits_per_second / PATH_BITS_PER_SECOND, "%", bench::at_least(70),
                  fmt::format("128 MiB in {:.1f} s, {} datagrams dropped", seconds, path.dropped()));
}
