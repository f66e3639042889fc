#include "viewer/outbox.h"

namespace tulm {

Outbox::Outbox() : thread_([this] { forward_batches(); }) {}

Outbox::~Outbox() {
    queue_.close();
}

void Outbox::post(Messages messages) {
    SharedSender sender = writer_slot_.load();
    if (!sender || messages.empty()) return;
    unsent_.update([](size_t& count) { ++count; });
    queue_.send({std::move(sender), std::move(messages)});
}

void Outbox::flush(Instant deadline) const {
    unsent_.wait([](size_t count) { return count == 0; }, deadline);
}

void Outbox::forward_batches() {
    while (const auto batch = queue_.receive()) {
        send_messages(batch->sender, batch->messages);
        unsent_.update([](size_t& count) { --count; });
    }
}

}  // namespace tulm
