// Connected pairs over loopback, random payloads for them, and ways to look at the messages that pass between them.
#pragma once

#include <thread>

#include "core/secure.h"
#include "support/expect.h"

namespace tulm::test {

struct StreamPair {
    platform::TcpStream viewer;
    platform::TcpStream host;
};

[[nodiscard]] inline StreamPair stream_pair() {
    const auto listener = must(platform::TcpListener::bind({"127.0.0.1", 0}));
    auto viewer = must(platform::TcpStream::connect({"127.0.0.1", listener.port()}));
    return {std::move(viewer), must(listener.accept())};
}

/// Random bytes, seen as text.
[[nodiscard]] inline std::string random_text(size_t size) {
    Bytes bytes(size);
    fill_random(bytes);
    return std::string(as_text(bytes));
}

/// Both ends of a session whose handshake is done.
struct ChannelPair {
    StreamPair streams = stream_pair();
    SessionKey key = random_bytes<sizeof(SessionKey)>();
    SecureChannel viewer = open_secure_channel(streams.viewer, key, ChannelRole::Viewer);
    SecureChannel host = open_secure_channel(streams.host, key, ChannelRole::Host);
};

/// The host's sender of a session, with the thread that sends what is posted to it, as a running session has.
class PostingSender {
public:
    explicit PostingSender(SecureWriter writer) : sender(share_sender(std::move(writer))) {}
    PostingSender(const PostingSender&) = delete;
    PostingSender& operator=(const PostingSender&) = delete;
    ~PostingSender() { sender->outbox.close(); }

    const SharedSender sender;

private:
    std::jthread outbox_{[sender = sender] { send_posted_messages(sender); }};
};

/// The next message of this type; the others before it are dropped.
template <typename Message>
[[nodiscard]] Message next_message(SecureReader& reader) {
    for (const Instant deadline = patiently();;) {
        auto message = must(reader.read_message(deadline));
        if (auto* const wanted = std::get_if<Message>(&message)) return std::move(*wanted);
    }
}

/// The next message as its `debug_text`, or the text of the read's error.
[[nodiscard]] inline std::string next_text(SecureReader& reader) {
    const auto message = reader.read_message(patiently());
    return message ? debug_text(*message) : message.error().full_text();
}

}  // namespace tulm::test
