// The files that the home window is sending, chunk by chunk, to the agent's viewers. The window reads them with its own
// user's rights; the agent never opens a path that it was given.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "core/secure.h"

namespace tulm {

class PipeFiles {
public:
    /// A transfer that has been silent for `abandoned_after` is ended when another one needs its place.
    explicit PipeFiles(Duration abandoned_after = 60s) : abandoned_after_(abandoned_after) {}

    /// Waits until each of the sessions has room for one more transfer, announces the file, and returns its number.
    /// None if one had no room by the deadline: the room taken on the others is given back.
    [[nodiscard]] std::optional<uint32_t> start(const std::vector<SharedSender>& sessions, uint64_t size,
                                                const std::string& name, Instant deadline);
    /// Both are false for a number that is not, or no longer, in use.
    [[nodiscard]] bool send(uint32_t id, ByteView chunk);
    [[nodiscard]] bool end(uint32_t id);

private:
    class Transfer;
    struct Entry {
        std::shared_ptr<const Transfer> transfer;
        /// `NEVER` while a chunk is on its way.
        Instant abandoned_at;
    };

    std::shared_ptr<const Transfer> keep_until(uint32_t id, Instant abandoned_at);
    void end_abandoned();

    Duration abandoned_after_;
    Guarded<std::map<uint32_t, Entry>> pipe_file_ids_;
};

}  // namespace tulm
