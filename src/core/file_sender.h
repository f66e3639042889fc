// Sending a file over a session: one `FileStart`, its bytes in `FileData` chunks, and one `FileEnd`.
#pragma once

#include <optional>

#include "base/error.h"
#include "base/path.h"
#include "base/time.h"
#include "core/feed.h"
#include "core/file_names.h"
#include "core/secure.h"

namespace tulm {

inline constexpr size_t FILE_CHUNK_SIZE = 256 * 1024;

/// The right to have one transfer open on a session, of which there are `MAX_OPEN_TRANSFERS`. Take it before sending
/// `FileStart` and keep it until `FileEnd` has been sent.
class TransferSlot {
public:
    /// Waits for a free slot. None if the deadline came first.
    [[nodiscard]] static std::optional<TransferSlot> take(SharedSender sender, Instant deadline = NEVER);

    TransferSlot(TransferSlot&&) noexcept = default;
    TransferSlot& operator=(TransferSlot&& other) noexcept;
    ~TransferSlot();

    [[nodiscard]] const SharedSender& sender() const { return sender_; }

private:
    explicit TransferSlot(SharedSender sender) : sender_(std::move(sender)) {}

    SharedSender sender_;
};

struct FileSendJob {
    Path path;
    SharedSender sender;
    SharedFeed feed;
    Destination destination = Destination::Default;
};

/// Waits for the job's turn and returns when the whole file is sent. Progress and failure also go into the feed.
Result<> send_file_thread(const FileSendJob& job);
/// Runs `send_file_thread` on a thread of its own.
void start_file_send(FileSendJob job);

}  // namespace tulm
