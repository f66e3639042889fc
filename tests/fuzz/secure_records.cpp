// The session's records once the key is agreed: what a peer that holds the key can send (any message, out of turn,
// replayed, as if from the other side), and what one that does not can forge (any length, counter, tag or size).
#include <thread>

#include "fuzz_support.h"
#include "support/connections.h"

namespace tulm::fuzz {
namespace {

/// How the rest of a piece goes to the viewer. The piece's first byte says which.
enum class Sending : uint8_t {
    /// As it stands: lengths and tags that nobody sealed.
    Raw = 0,
    /// Sealed by the host as its next record.
    Sealed = 1,
    /// Sealed by the host under the counter in the first 8 bytes.
    Counted = 2,
    /// Sealed by the host as its next record, then one byte changed.
    Tampered = 3,
    /// Sealed as if by the viewer itself, as its next record: a record sent back to it.
    Reflected = 4,
};

struct Piece {
    Sending sending;
    Bytes record;
    /// What the viewer must read, while it has been sent nothing but the host's records in turn.
    std::optional<Bytes> plaintext;
};

/// Whatever the piece is, the record that it makes and whether it keeps the host's records in turn.
Piece record_of(const SessionKey& key, ByteView piece, uint64_t counter) {
    const auto sending = static_cast<Sending>(piece[0] % (std::to_underlying(Sending::Reflected) + 1));
    ByteReader input(piece.subspan(1));
    switch (sending) {
        case Sending::Raw: return {sending, to_bytes(input.rest()), std::nullopt};
        case Sending::Sealed: {
            const Bytes plaintext = to_bytes(input.rest());
            return {sending, sealed_record(key, ChannelRole::Host, counter, plaintext), plaintext};
        }
        case Sending::Counted: {
            const uint64_t chosen = input.u64();
            const Bytes plaintext = to_bytes(input.rest());
            const Bytes record = sealed_record(key, ChannelRole::Host, chosen, plaintext);
            return {sending, record, chosen == counter ? std::optional(plaintext) : std::nullopt};
        }
        case Sending::Tampered: {
            // Past the length, which the raw bytes try.
            Bytes record = sealed_record(key, ChannelRole::Host, counter, input.rest());
            const size_t body = record.size() - sizeof(uint32_t);
            record[sizeof(uint32_t) + (piece.size() > 1 ? piece[1] % body : 0)] ^= 1;
            return {sending, record, std::nullopt};
        }
        case Sending::Reflected: return {sending, sealed_record(key, ChannelRole::Viewer, counter, input.rest())};
    }
    return {};
}

/// Reads as the viewer does; what it reads must be the host's records as they were sealed, and only those.
std::vector<SessionMessage> read_all(SecureReader& reader, std::span<const Piece> pieces) {
    std::vector<SessionMessage> received;
    for (const Piece& piece : pieces) {
        auto message = reader.read_message();
        if (!piece.plaintext) {
            // A record from anyone but the host, or out of turn, is never read, nor is anything after it.
            if (piece.sending == Sending::Raw) break;
            expect(!message && message.error().kind() == ErrorKind::InvalidData, "a forged record is refused");
            expect(!reader.read_message(), "nothing is read after a forged record");
            return received;
        }
        ByteReader plaintext(*piece.plaintext);
        const auto sent = decode_message(plaintext);
        expect(message.has_value() == sent.has_value(), "a record in turn is read as it was sealed");
        if (!message) continue;
        expect(debug_text(*message) == debug_text(*sent), "a message arrives as it was sent");
        received.push_back(std::move(*message));
    }
    // Raw bytes, and whatever followed them, can only end the stream. Each read that goes on takes a record's
    // length and tag at least.
    size_t sent = 0;
    for (const Piece& piece : pieces) sent += piece.record.size();
    for (size_t i = 0; i <= sent / (sizeof(uint32_t) + Cipher::TAG_SIZE); ++i) (void)reader.read_message();
    expect(!reader.read_message(), "reading ends with what was sent");
    return received;
}

}  // namespace

std::vector<Bytes> seeds() {
    const auto with = [](Sending sending, ByteView rest) {
        Bytes piece{std::to_underlying(sending)};
        piece.insert(piece.end(), rest.begin(), rest.end());
        return piece;
    };
    Bytes counter_one(sizeof(uint64_t));
    counter_one[0] = 1;
    Bytes counted = counter_one;
    const Bytes chat = encoded(Chat{"hello"});
    counted.insert(counted.end(), chat.begin(), chat.end());
    return {
        joined({with(Sending::Sealed, chat), with(Sending::Counted, counted), with(Sending::Sealed, Bytes{0xFF})}),
        joined({with(Sending::Sealed, encoded(Control{ControlCmd::TakesCalls})), with(Sending::Tampered, chat)}),
        joined({with(Sending::Raw, Bytes{0, 0, 0, 0}), with(Sending::Raw, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1})}),
        joined({with(Sending::Raw, Bytes{16, 0, 0, 0}), with(Sending::Reflected, chat)}),
    };
}

}  // namespace tulm::fuzz

/// One record a piece, sent by the host to the viewer; what the viewer reads, it then sends back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    test::ChannelPair channels;
    std::vector<fuzz::Piece> pieces;
    uint64_t counter = 0;
    for (const ByteView piece : fuzz::pieces({data, size})) {
        if (piece.empty()) continue;
        pieces.push_back(fuzz::record_of(channels.key, piece, counter));
        if (pieces.back().plaintext) ++counter;
    }
    std::jthread host([&] {
        for (const fuzz::Piece& piece : pieces) (void)channels.streams.host.write_all(piece.record);
        channels.streams.host.finish_writing();
    });
    const auto received = fuzz::read_all(channels.viewer.reader, pieces);
    channels.streams.viewer.shutdown();
    host.join();

    // What the viewer read, it sends back as the host reads it.
    test::ChannelPair back;
    std::jthread viewer([&] {
        for (const SessionMessage& message : received) (void)back.viewer.writer.write_message(message);
        (void)back.viewer.writer.flush();
        back.streams.viewer.finish_writing();
    });
    for (const SessionMessage& message : received) {
        const auto echoed = back.host.reader.read_message();
        fuzz::expect(echoed && debug_text(*echoed) == debug_text(message), "a message goes back as it came");
    }
    fuzz::expect(!back.host.reader.read_message(), "nothing more goes back");
    return 0;
}
