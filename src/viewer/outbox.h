// What the window and the keyboard hook send. Neither may ever wait for the network, so one thread sends for them.
#pragma once

#include <thread>

#include "base/channel.h"
#include "core/secure.h"
#include "viewer/messages.h"

namespace tulm {

/// Failed sends are ignored: it is the receive loop that notices a lost connection.
class Outbox {
public:
    Outbox();
    /// Waits for what is queued, so the connection must have been shut down if it may be stuck.
    ~Outbox();

    /// Messages posted from now on belong to this session.
    void set_sender(SharedSender sender) { writer_slot_.store(std::move(sender)); }

    /// From any thread. The messages go out back to back, after all that were posted before.
    void post(Messages messages);
    void post(SessionMessage message) { post(Messages{std::move(message)}); }

    /// Waits until all that was posted is written, but not beyond the deadline.
    void flush(Instant deadline) const;

private:
    struct Batch {
        SharedSender sender;
        Messages messages;
    };

    void forward_batches();

    Guarded<SharedSender> writer_slot_;
    Channel<Batch> queue_;
    Watched<size_t> unsent_;
    std::jthread thread_;
};

}  // namespace tulm
