#include "core/secure.h"

#include <algorithm>

namespace tulm {
namespace {

constexpr size_t LENGTH_SIZE = sizeof(uint32_t);
constexpr size_t BUFFER_SIZE = 1024 * 1024;
/// A write goes out in pieces of this size, and its `SendWait` starts again with each: a peer is seen to stall when it
/// keeps one piece waiting, whatever part of it it has taken.
constexpr size_t WRITE_PIECE = 64 * 1024;
/// Buffers start at this size and grow only as bytes arrive, whatever length a peer announces.
constexpr size_t GROWTH_STEP = 64 * 1024;

Failure stream_ended() {
    return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
}

Failure not_authentic() {
    return fail(ErrorKind::InvalidData, "could not decrypt (wrong code?)");
}

Result<size_t> record_length(ByteView header, size_t max_length = MAX_WIRE_LEN) {
    const size_t length = ByteReader(header).u32();
    if (length > max_length) return fail(ErrorKind::InvalidData, "record too large");
    return length;
}

uint32_t sealing_prefix(ChannelRole role) {
    return role == ChannelRole::Viewer ? 1 : 2;
}

ChannelRole opposite(ChannelRole role) {
    return role == ChannelRole::Viewer ? ChannelRole::Host : ChannelRole::Viewer;
}

Cipher::Nonce make_nonce(uint32_t prefix, uint64_t counter) {
    Cipher::Nonce nonce;
    std::memcpy(nonce.data(), &prefix, sizeof prefix);
    std::memcpy(nonce.data() + sizeof prefix, &counter, sizeof counter);
    return nonce;
}

}  // namespace

SecureReader::SecureReader(platform::TcpStream stream, const SessionKey& key, ChannelRole role)
    : stream_(std::move(stream)), cipher_(key), nonce_prefix_(sealing_prefix(opposite(role))) {}

Result<SessionMessage> SecureReader::read_message(Instant deadline) {
    if (forged_) return not_authentic();
    TRY(fill(LENGTH_SIZE, deadline));
    const size_t length = TRY(record_length(ByteView(buffer_).subspan(start_, LENGTH_SIZE)));
    if (length == 0) return fail(ErrorKind::PermissionDenied, "wrong code");
    TRY(fill(LENGTH_SIZE + length, deadline));

    const ByteSpan record = ByteSpan(buffer_).subspan(start_ + LENGTH_SIZE, length);
    start_ += LENGTH_SIZE + length;
    forged_ = !cipher_.open(make_nonce(nonce_prefix_, record_counter_), record);
    if (forged_) return not_authentic();
    ++record_counter_;

    ByteReader plaintext(record.first(length - Cipher::TAG_SIZE));
    return decode_message(plaintext);
}

Result<> SecureReader::wait_for_record(Instant deadline, size_t max_length) {
    TRY(fill(LENGTH_SIZE, deadline));
    const size_t length = TRY(record_length(ByteView(buffer_).subspan(start_, LENGTH_SIZE), max_length));
    return fill(LENGTH_SIZE + length, deadline);
}

Result<> SecureReader::fill(size_t size, Instant deadline) {
    while (end_ - start_ < size) {
        make_room(size);
        const size_t received = TRY(stream_.read_some(ByteSpan(buffer_).subspan(end_), deadline));
        if (received == 0) return stream_ended();
        end_ += received;
    }
    return {};
}

void SecureReader::make_room(size_t size) {
    const bool was_full = end_ == buffer_.size();
    if (start_ > 0 && (start_ == end_ || start_ + size > buffer_.size())) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= std::exchange(start_, 0);
    }
    if (was_full) {
        const size_t wanted = std::max({buffer_.size(), BUFFER_SIZE, size});
        buffer_.resize(std::clamp(buffer_.size() * 2, GROWTH_STEP, wanted));
    }
}

SecureWriter::SecureWriter(platform::TcpStream stream, const SessionKey& key, ChannelRole role)
    : stream_(std::move(stream)), cipher_(key), nonce_prefix_(sealing_prefix(role)) {}

Result<> SecureWriter::write_message(const SessionMessage& message) {
    const size_t header = buffer_.size();
    ByteWriter output(buffer_);
    output.u32(0);
    encode_message(buffer_, message);
    output.bytes(ByteArray<Cipher::TAG_SIZE>{});

    const ByteSpan record = ByteSpan(buffer_).subspan(header + LENGTH_SIZE);
    if (!cipher_.seal(make_nonce(nonce_prefix_, record_counter_), record)) {
        buffer_.resize(header);
        return fail("encryption failed");
    }
    ++record_counter_;
    output.patch_u32(header, static_cast<uint32_t>(record.size()));
    return buffer_.size() < BUFFER_SIZE ? Result<>{} : flush();
}

Result<> SecureWriter::flush() {
    Result<> result;
    for (ByteView rest = buffer_; result && !rest.empty(); rest = rest.subspan(std::min(rest.size(), WRITE_PIECE))) {
        waiting_->begin(Clock::now());
        result = stream_.write_all(rest.first(std::min(rest.size(), WRITE_PIECE)));
    }
    waiting_->end();
    buffer_.clear();
    return result;
}

Result<> SecureWriter::send(const SessionMessage& message) {
    TRY(write_message(message));
    return flush();
}

SecureChannel open_secure_channel(const platform::TcpStream& stream, const SessionKey& key, ChannelRole role) {
    return {SecureReader(stream, key, role), SecureWriter(stream, key, role)};
}

SharedSender share_sender(SecureWriter writer) {
    return std::make_shared<SessionSender>(std::move(writer));
}

bool send_message(const SharedSender& sender, const SessionMessage& message) {
    return sender->writer.lock()->send(message).has_value();
}

bool send_messages(const SharedSender& sender, std::span<const SessionMessage> messages) {
    const auto writer = sender->writer.lock();
    const auto write = [&](const SessionMessage& message) { return writer->write_message(message).has_value(); };
    return std::ranges::all_of(messages, write) && writer->flush();
}

bool post_message(const SharedSender& sender, SessionMessage message) {
    return sender->outbox.try_send(std::move(message));
}

void send_posted_messages(const SharedSender& sender) {
    while (const auto message = sender->outbox.receive()) send_message(sender, *message);
}

Result<std::optional<Bytes>> read_record(const platform::TcpStream& stream, Instant deadline, size_t max_length) {
    ByteArray<LENGTH_SIZE> header;
    TRY(read_exact(stream, header, deadline));
    const size_t length = TRY(record_length(header, max_length));
    if (length == 0) return std::nullopt;

    Bytes body;
    while (body.size() < length) {
        const size_t received = body.size();
        body.resize(std::min(length, received + GROWTH_STEP));
        TRY(read_exact(stream, ByteSpan(body).subspan(received), deadline));
    }
    return body;
}

void append_record(Bytes& buffer, ByteView body) {
    ByteWriter(buffer).u32(static_cast<uint32_t>(body.size())).bytes(body);
}

Result<> read_exact(const platform::TcpStream& stream, ByteSpan buffer, Instant deadline) {
    while (!buffer.empty()) {
        const size_t received = TRY(stream.read_some(buffer, deadline));
        if (received == 0) return stream_ended();
        buffer = buffer.subspan(received);
    }
    return {};
}

void close_gracefully(const platform::TcpStream& stream, Duration patience) {
    const Instant deadline = Clock::now() + patience;
    stream.finish_writing();
    Bytes discarded(GROWTH_STEP);
    while (Clock::now() < deadline && stream.read_some(discarded, deadline).value_or(0) > 0) {
    }
    stream.shutdown();
}

}  // namespace tulm
