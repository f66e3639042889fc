// The start of a session, before either side knows who the other is: the host reads a stranger's preamble, key
// exchange and greeting, and the viewer reads whatever answers at the address it dialled.
#include <thread>

#include "core/handshake.h"
#include "core/key_exchange.h"
#include "fuzz_support.h"
#include "support/connections.h"

namespace tulm::fuzz {
namespace {

constexpr std::string_view PASSWORD = "123456";
constexpr Duration PATIENCE = 5s;

/// The first byte of an input says who is fuzzed, and whether the fuzzer's bytes go out as they are or sealed with
/// a key that it agreed on honestly, so that they reach the messages after the key exchange.
enum class Mode : uint8_t { RawToHost, SealedToHost, RawToViewer, SealedToViewer, Count };

Bytes opening(const KeyExchange& exchange) {
    Bytes bytes{'O', 'S', 'K', 'A', 3, std::to_underlying(PasswordKind::Temporary)};
    append_record(bytes, exchange.message());
    return bytes;
}

void run_host(const platform::TcpStream& stream) {
    const auto passwords = [](PasswordKind kind) {
        return kind == PasswordKind::Temporary ? std::optional<std::string>(PASSWORD) : std::nullopt;
    };
    auto handshake = host_handshake(stream, passwords, Clock::now() + PATIENCE);
    if (handshake && *handshake) (void)answer_viewer(std::move(**handshake), true);
}

/// Plays the viewer up to the key, then sends the pieces sealed.
void seal_as_viewer(const platform::TcpStream& stream, std::span<const ByteView> plaintexts) {
    const KeyExchange exchange = start_key_exchange(PASSWORD, ChannelRole::Viewer);
    if (!stream.write_all(opening(exchange))) return;
    const auto answer = read_record(stream, Clock::now() + PATIENCE);
    const auto key = answer && *answer ? exchange.finish(**answer) : fail("refused");
    if (key) send_sealed(stream, *key, ChannelRole::Viewer, plaintexts);
}

/// Plays the host up to the key, then sends the pieces sealed.
void seal_as_host(const platform::TcpStream& stream, std::span<const ByteView> plaintexts) {
    ByteArray<6> preamble;
    if (!read_exact(stream, preamble, Clock::now() + PATIENCE)) return;
    const auto viewer_message = read_record(stream, Clock::now() + PATIENCE);
    if (!viewer_message || !*viewer_message) return;
    const KeyExchange exchange = start_key_exchange(PASSWORD, ChannelRole::Host);
    Bytes answer;
    append_record(answer, exchange.message());
    if (!stream.write_all(answer)) return;
    if (const auto key = exchange.finish(**viewer_message)) send_sealed(stream, *key, ChannelRole::Host, plaintexts);
}

void send_raw(const platform::TcpStream& stream, ByteView bytes) {
    (void)stream.write_all(bytes);
    stream.finish_writing();
}

Bytes with_mode(Mode mode, ByteView rest) {
    Bytes input{std::to_underlying(mode)};
    input.insert(input.end(), rest.begin(), rest.end());
    return input;
}

}  // namespace

std::vector<Bytes> seeds() {
    const Bytes hello = encoded(Hello{"123 456 789 (v2)"});
    const IdentityProof proof{};
    return {
        with_mode(Mode::RawToHost, opening(start_key_exchange(PASSWORD, ChannelRole::Viewer))),
        with_mode(Mode::SealedToHost, hello),
        with_mode(Mode::SealedToHost, joined({encoded(Ack{}), hello})),
        with_mode(Mode::RawToViewer, Bytes{0, 0, 0, 0}),
        with_mode(Mode::SealedToViewer, encoded(HelloOk{true, proof})),
        with_mode(Mode::SealedToViewer, joined({encoded(HelloOk{}), encoded(Declined{})})),
    };
}

}  // namespace tulm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    using fuzz::Mode;
    if (size == 0) return 0;
    const Mode mode{static_cast<uint8_t>(data[0] % std::to_underlying(Mode::Count))};
    const ByteView rest(data + 1, size - 1);
    const auto plaintexts = fuzz::pieces(rest);
    const test::StreamPair streams = test::stream_pair();
    const bool fuzzes_host = mode == Mode::RawToHost || mode == Mode::SealedToHost;

    std::jthread peer([&] {
        switch (mode) {
            case Mode::RawToHost: fuzz::send_raw(streams.viewer, rest); break;
            case Mode::SealedToHost: fuzz::seal_as_viewer(streams.viewer, plaintexts); break;
            case Mode::RawToViewer: fuzz::send_raw(streams.host, rest); break;
            case Mode::SealedToViewer: fuzz::seal_as_host(streams.host, plaintexts); break;
            case Mode::Count: break;
        }
        // Whatever went wrong on the way, the fuzzed side then reads the end of the stream.
        (fuzzes_host ? streams.viewer : streams.host).finish_writing();
    });
    if (fuzzes_host) {
        fuzz::run_host(streams.host);
        streams.host.shutdown();
    } else {
        (void)viewer_handshake(streams.viewer, fuzz::PASSWORD, "123 456 789");
        streams.viewer.shutdown();
    }
    return 0;
}
