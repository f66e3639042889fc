#include "core/clipboard_sync.h"

#include <optional>
#include <utility>

#include "base/guarded.h"
#include "base/thread.h"
#include "platform/clipboard.h"

namespace tulm {

struct ClipboardSync {
    struct State {
        std::string last_text;
        /// Goes up before and after a received text is set, so it is odd meanwhile. A poll that overlaps the setting
        /// may have read the older text, and sending that would undo the peer's copy.
        uint64_t write_phase = 0;
    };
    Guarded<State> state;
};

namespace {

/// A text of this many bytes or more is not sent.
constexpr size_t CLIPBOARD_SIZE_LIMIT = 4 * 1024 * 1024;

std::optional<std::string> newly_copied_text(ClipboardSync& sync) {
    const uint64_t phase = sync.state.lock()->write_phase;
    auto text = platform::clipboard_text();
    if (!text || text->size() >= CLIPBOARD_SIZE_LIMIT) return std::nullopt;

    const auto state = sync.state.lock();
    const bool overlapped = phase % 2 == 1 || phase != state->write_phase;
    if (overlapped || *text == state->last_text) return std::nullopt;
    state->last_text = *text;
    return text;
}

void clipboard_watch_thread(ClipboardSync& sync, const SharedSender& sender, const std::stop_token& session_end,
                            Duration poll_interval) {
    while (sleep_unless_stopped(session_end, poll_interval)) {
        auto text = newly_copied_text(sync);
        if (text && !send_message(sender, Clipboard{std::move(*text)})) return;
    }
}

}  // namespace

SharedClipboard start_clipboard_sync(std::stop_token session_end, SharedSender sender, Duration poll_interval) {
    auto sync = std::make_shared<ClipboardSync>();
    sync->state.store({.last_text = platform::clipboard_text().value_or("")});
    spawn_detached([sync, sender = std::move(sender), session_end = std::move(session_end), poll_interval] {
        clipboard_watch_thread(*sync, sender, session_end, poll_interval);
    });
    return sync;
}

void apply_remote_clipboard(ClipboardSync& sync, const std::string& text) {
    // The clipboard ends a text at its first NUL, and this is what the next poll will read.
    std::string stored = text.substr(0, text.find('\0'));
    ++sync.state.lock()->write_phase;
    const bool was_set = platform::set_clipboard_text(stored);

    const auto state = sync.state.lock();
    ++state->write_phase;
    if (was_set) state->last_text = std::move(stored);
}

}  // namespace tulm
