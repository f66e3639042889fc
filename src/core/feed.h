// What a session shows its local user beside the picture: chat lines and file transfers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "base/path.h"

namespace tulm {

struct ChatLine {
    bool from_here = false;
    std::string text;

    bool operator==(const ChatLine&) const = default;
};

struct TransferProgress {
    std::string name;
    float fraction = 0;

    bool operator==(const TransferProgress&) const = default;
};

/// How many chat lines, received files and failed transfers a feed keeps, each: a host that runs for months forgets
/// the oldest. At the longest chat line that the codec lets through, the lines take 4 MB. The windows show fewer, and
/// the service's status carries only the newest 100 lines.
inline constexpr size_t FEED_HISTORY = 500;

struct SessionFeed {
    /// Oldest first, as are the lists below; each keeps at most `FEED_HISTORY` entries.
    std::vector<ChatLine> chat;
    /// The files received.
    std::vector<Path> events;
    /// The transfers that failed, in either direction, as their chat lines tell it.
    std::vector<std::string> failures;
    /// The transfer under way, in either direction.
    std::optional<TransferProgress> receiving;
    /// Counts the lines from the other side, so that a window notices new ones. It may set this back to 0.
    uint64_t changes = 0;
    /// Every file received and every failed transfer, the forgotten ones too: what a window compares with the number
    /// that it has announced, since the lists stop growing.
    uint64_t events_added = 0;
    uint64_t failures_added = 0;

    void add_own_line(std::string text) { keep(chat, {.from_here = true, .text = std::move(text)}); }

    void add_peer_line(std::string text) {
        keep(chat, {.from_here = false, .text = std::move(text)});
        ++changes;
    }

    void add_event(Path received) {
        keep(events, std::move(received));
        ++events_added;
    }

    void show_progress(std::string name, uint64_t done, uint64_t size) {
        receiving = {std::move(name), static_cast<float>(done) / static_cast<float>(size == 0 ? 1 : size)};
    }

    void add_failure(const std::string& text) {
        add_own_line("✗ " + text);
        keep(failures, text);
        ++failures_added;
    }

private:
    template <typename T>
    static void keep(std::vector<T>& history, T entry) {
        if (history.size() >= FEED_HISTORY) history.erase(history.begin());
        history.push_back(std::move(entry));
    }
};

using SharedFeed = std::shared_ptr<Guarded<SessionFeed>>;

[[nodiscard]] inline SharedFeed make_feed() {
    return std::make_shared<Guarded<SessionFeed>>();
}

}  // namespace tulm
