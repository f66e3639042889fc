#include "core/file_sender.h"

#include <utility>

#include "base/crypto.h"
#include "base/thread.h"
#include "platform/files.h"

namespace tulm {
namespace {

using platform::File;

Result<> send(const FileSendJob& job, const SessionMessage& message) {
    if (!send_message(job.sender, message)) return fail("connection closed");
    return {};
}

/// Fills `chunk` with the file's next bytes; it is empty at the end.
Result<> read_chunk(File& file, Bytes& chunk) {
    chunk.resize(FILE_CHUNK_SIZE);
    auto count = file.read_some(chunk);
    chunk.resize(failed_with(count, ErrorKind::BrokenPipe) ? 0 : TRY(std::move(count)));
    return {};
}

Result<> send_content(const FileSendJob& job, File& file, uint32_t id, uint64_t size) {
    const std::string name = display_file_name(job.path);
    // One message serves every chunk, so that the file is read straight into it.
    SessionMessage message = FileData{.id = id};
    Bytes& chunk = std::get<FileData>(message).data;
    uint64_t sent = 0;
    for (;;) {
        TRY(read_chunk(file, chunk));
        if (chunk.empty()) break;
        TRY(send(job, message));
        sent += chunk.size();
        job.feed->lock()->show_progress(name, sent, size);
    }
    if (sent < size) return fail("the file ended after {} of {} bytes", sent, size);
    return {};
}

Result<> send_file(const FileSendJob& job) {
    File file = TRY(File::open(job.path, File::Mode::Read));
    const uint64_t size = TRY(file.size());
    const auto id = random_number<uint32_t>();
    TRY(send(job, FileStart{id, size, wire_file_name(job.destination, display_file_name(job.path))}));
    const Result<> content = send_content(job, file, id, size);
    // Also after a read error: the receiver then sees that the file is short, and has room for the next.
    const Result<> end = send(job, FileEnd{id});
    return content ? end : content;
}

}  // namespace

std::optional<TransferSlot> TransferSlot::take(SharedSender sender, Instant deadline) {
    const bool taken = sender->transfer_slots.update_when([](size_t free) { return free > 0; },
                                                          [](size_t& free) { --free; }, deadline);
    if (!taken) return std::nullopt;
    return TransferSlot(std::move(sender));
}

TransferSlot& TransferSlot::operator=(TransferSlot&& other) noexcept {
    const TransferSlot released(std::exchange(sender_, std::move(other.sender_)));
    return *this;
}

TransferSlot::~TransferSlot() {
    if (sender_) sender_->transfer_slots.update([](size_t& free) { ++free; });
}

Result<> send_file_thread(const FileSendJob& job) {
    const auto slot = TransferSlot::take(job.sender);
    const Result<> outcome = send_file(job);

    const auto feed = job.feed->lock();
    feed->receiving.reset();
    if (!outcome) feed->add_failure(outcome.error().full_text());
    return outcome;
}

void start_file_send(FileSendJob job) {
    spawn_detached([job = std::move(job)] { (void)send_file_thread(job); });
}

}  // namespace tulm
