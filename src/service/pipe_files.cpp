#include "service/pipe_files.h"

#include <algorithm>

#include "base/crypto.h"
#include "core/file_sender.h"

namespace tulm {

/// One file on its way to several sessions. It ends, and frees their slots, when its last user lets go.
class PipeFiles::Transfer {
public:
    Transfer(uint32_t id, std::vector<TransferSlot> slots) : id_(id), slots_(std::move(slots)) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { send(FileEnd{id_}); }

    /// A session that has gone does not keep the others from getting the file.
    void send(const SessionMessage& message) const {
        for (const TransferSlot& slot : slots_) send_message(slot.sender(), message);
    }

private:
    uint32_t id_;
    std::vector<TransferSlot> slots_;
};

std::optional<uint32_t> PipeFiles::start(const std::vector<SharedSender>& sessions, uint64_t size,
                                         const std::string& name, Instant deadline) {
    const Duration sweep_interval = std::min<Duration>(abandoned_after_, 1s);
    std::vector<TransferSlot> slots;
    while (slots.size() < sessions.size()) {
        end_abandoned();
        const Instant now = Clock::now();
        if (now >= deadline) return std::nullopt;
        if (auto slot = TransferSlot::take(sessions[slots.size()], std::min(deadline, now + sweep_interval))) {
            slots.push_back(std::move(*slot));
        }
    }
    const auto id = random_number<uint32_t>();
    const auto transfer = std::make_shared<const Transfer>(id, std::move(slots));
    transfer->send(FileStart{id, size, name});
    pipe_file_ids_.lock()->emplace(id, Entry{transfer, Clock::now() + abandoned_after_});
    return id;
}

bool PipeFiles::send(uint32_t id, ByteView chunk) {
    const auto transfer = keep_until(id, NEVER);
    if (!transfer) return false;
    transfer->send(FileData{id, to_bytes(chunk)});
    keep_until(id, Clock::now() + abandoned_after_);
    return true;
}

bool PipeFiles::end(uint32_t id) {
    // Held until after the lock is released, since ending a transfer writes to the network.
    const auto ended = pipe_file_ids_.lock()->extract(id);
    return !ended.empty();
}

std::shared_ptr<const PipeFiles::Transfer> PipeFiles::keep_until(uint32_t id, Instant abandoned_at) {
    const auto entries = pipe_file_ids_.lock();
    const auto found = entries->find(id);
    if (found == entries->end()) return nullptr;
    found->second.abandoned_at = abandoned_at;
    return found->second.transfer;
}

void PipeFiles::end_abandoned() {
    for (const auto& [id, entry] : pipe_file_ids_.load()) {
        if (entry.abandoned_at <= Clock::now()) pipe_file_ids_.lock()->erase(id);
    }
}

}  // namespace tulm
