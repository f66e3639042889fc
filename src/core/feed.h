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

struct SessionFeed {
    std::vector<ChatLine> chat;
    /// The files received, oldest first.
    std::vector<Path> events;
    /// The transfers that failed, in either direction, oldest first, as their chat lines tell it.
    std::vector<std::string> failures;
    /// The transfer under way, in either direction.
    std::optional<TransferProgress> receiving;
    /// Counts the lines from the other side, so that a window notices new ones. It may set this back to 0.
    uint64_t changes = 0;

    void add_own_line(std::string text) { chat.push_back({.from_here = true, .text = std::move(text)}); }

    void add_peer_line(std::string text) {
        chat.push_back({.from_here = false, .text = std::move(text)});
        ++changes;
    }

    void show_progress(std::string name, uint64_t done, uint64_t size) {
        receiving = {std::move(name), static_cast<float>(done) / static_cast<float>(size == 0 ? 1 : size)};
    }

    void add_failure(const std::string& text) {
        add_own_line("✗ " + text);
        failures.push_back(text);
    }
};

using SharedFeed = std::shared_ptr<Guarded<SessionFeed>>;

[[nodiscard]] inline SharedFeed make_feed() {
    return std::make_shared<Guarded<SessionFeed>>();
}

}  // namespace tulm
