// The encrypted channel of a session. Each message travels in one record: a 32-bit length, then the message sealed
// with ChaCha20-Poly1305. Both directions share the key and are kept apart by their nonces.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>

#include "base/channel.h"
#include "base/crypto.h"
#include "base/guarded.h"
#include "core/protocol.h"
#include "platform/socket.h"

namespace tulm {

using SessionKey = Cipher::Key;

enum class ChannelRole : uint8_t { Viewer = 0, Host = 1 };

/// The receiving half. It belongs to the one thread that reads the session.
class SecureReader {
public:
    SecureReader(platform::TcpStream stream, const SessionKey& key, ChannelRole role);

    /// The next message. After `ErrorKind::TimedOut`, or a message that does not decode, reading can go on. The peer's
    /// refusal of the password is `ErrorKind::PermissionDenied`.
    [[nodiscard]] Result<SessionMessage> read_message(Instant deadline = NEVER);
    /// Waits until the next record has arrived whole, and leaves it for `read_message`, which then waits for nothing.
    /// A record longer than `max_length` is refused before its bytes are awaited.
    [[nodiscard]] Result<> wait_for_record(Instant deadline, size_t max_length = MAX_WIRE_LEN);

private:
    /// Reads until `size` bytes are buffered.
    Result<> fill(size_t size, Instant deadline);
    void make_room(size_t size);

    platform::TcpStream stream_;
    Cipher cipher_;
    uint32_t nonce_prefix_;
    uint64_t record_counter_ = 0;
    bool forged_ = false;
    /// The bytes from `start_` to `end_` have arrived and are not yet consumed.
    Bytes buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
};

/// Since when a write has been waiting for the peer to take the next piece of its bytes. Other threads read it without
/// the writer's lock, which a write that the peer holds up keeps.
class SendWait {
public:
    /// None while no write is under way.
    [[nodiscard]] std::optional<Instant> since() const {
        const Duration::rep ticks = since_.load();
        if (ticks == IDLE) return std::nullopt;
        return Instant(Duration(ticks));
    }

    void begin(Instant now) { since_ = now.time_since_epoch().count(); }
    void end() { since_ = IDLE; }

private:
    static constexpr Duration::rep IDLE = Duration::min().count();
    std::atomic<Duration::rep> since_ = IDLE;
};

/// The sending half.
class SecureWriter {
public:
    SecureWriter(platform::TcpStream stream, const SessionKey& key, ChannelRole role);

    /// Seals the message into the buffer, which goes out when it is full or flushed.
    Result<> write_message(const SessionMessage& message);
    Result<> flush();
    /// `write_message`, then `flush`.
    Result<> send(const SessionMessage& message);

    [[nodiscard]] std::shared_ptr<const SendWait> waiting() const { return waiting_; }

private:
    platform::TcpStream stream_;
    Cipher cipher_;
    uint32_t nonce_prefix_;
    uint64_t record_counter_ = 0;
    Bytes buffer_;
    std::shared_ptr<SendWait> waiting_ = std::make_shared<SendWait>();
};

struct SecureChannel {
    SecureReader reader;
    SecureWriter writer;
};

[[nodiscard]] SecureChannel open_secure_channel(const platform::TcpStream& stream, const SessionKey& key,
                                                ChannelRole role);

/// A receiver ignores a file that starts while this many are open.
inline constexpr size_t MAX_OPEN_TRANSFERS = 8;

/// Messages that wait in a session's outbox, at most. A chat line is small, and whoever posts more into a session whose
/// viewer takes nothing would only use up memory.
inline constexpr size_t OUTBOX_CAPACITY = 64;

/// What all the sending threads of one session share.
struct SessionSender {
    explicit SessionSender(SecureWriter channel_writer)
        : waiting(channel_writer.waiting()), writer(std::move(channel_writer)) {}

    const std::shared_ptr<const SendWait> waiting;
    Guarded<SecureWriter> writer;
    /// How many more file transfers may be opened now.
    Watched<size_t> transfer_slots{MAX_OPEN_TRANSFERS};
    /// What threads that must not wait for the network, such as a window's, send. A thread of the session sends it.
    Channel<SessionMessage> outbox{OUTBOX_CAPACITY};
};

using SharedSender = std::shared_ptr<SessionSender>;

[[nodiscard]] SharedSender share_sender(SecureWriter writer);

/// False if the connection is gone.
bool send_message(const SharedSender& sender, const SessionMessage& message);
/// Back to back, with one flush.
bool send_messages(const SharedSender& sender, std::span<const SessionMessage> messages);
/// Returns at once; the message goes out after those posted before it. False, and it is dropped, if the outbox is full
/// or closed.
bool post_message(const SharedSender& sender, SessionMessage message);
/// Sends what is posted until the outbox is closed. A session runs it on a thread of its own.
void send_posted_messages(const SharedSender& sender);

/// Unencrypted frames, for the key exchange. An empty one is a refusal and reads as none.
[[nodiscard]] Result<std::optional<Bytes>> read_record(const platform::TcpStream& stream, Instant deadline = NEVER,
                                                       size_t max_length = MAX_WIRE_LEN);
void append_record(Bytes& buffer, ByteView body);

/// Fails with `ErrorKind::UnexpectedEof` if the stream ends first.
[[nodiscard]] Result<> read_exact(const platform::TcpStream& stream, ByteSpan buffer, Instant deadline = NEVER);

/// Ends a connection so that the peer still gets all that was sent: closing with unread bytes would reset it. Waits,
/// at most for `patience`, until the peer has closed too. No other thread may be reading.
void close_gracefully(const platform::TcpStream& stream, Duration patience = 2s);

}  // namespace tulm
