// A queue between threads. Share it by reference or `std::shared_ptr`; whoever is done with it closes it.
#pragma once

#include <deque>
#include <limits>
#include <optional>
#include <utility>

#include "base/guarded.h"

namespace tulm {

template <typename T>
class Channel {
public:
    explicit Channel(size_t capacity = std::numeric_limits<size_t>::max()) : capacity_(capacity) {}

    /// Waits for room. False, and the item is dropped, if the channel is closed or the deadline came first.
    bool send(T item, Instant deadline = NEVER) {
        bool sent = false;
        state_.update_when([&](const State& state) { return state.closed || state.items.size() < capacity_; },
                           [&](State& state) {
                               sent = !state.closed;
                               if (sent) state.items.push_back(std::move(item));
                           },
                           deadline);
        return sent;
    }

    bool try_send(T item) { return send(std::move(item), Clock::now()); }

    /// Waits for an item. None if the deadline came first, or if the channel is closed and empty.
    std::optional<T> receive(Instant deadline = NEVER) {
        std::optional<T> item;
        state_.update_when([](const State& state) { return state.closed || !state.items.empty(); },
                           [&](State& state) { item = state.pop(); }, deadline);
        return item;
    }

    std::optional<T> try_receive() {
        return state_.update([](State& state) { return state.pop(); });
    }

    /// Refuses further items and wakes everyone who waits. What is already queued can still be received.
    void close() {
        state_.update([](State& state) { state.closed = true; });
    }

    /// Closed, with nothing left to receive.
    [[nodiscard]] bool finished() {
        return state_.update([](const State& state) { return state.closed && state.items.empty(); });
    }

private:
    struct State {
        std::deque<T> items;
        bool closed = false;

        std::optional<T> pop() {
            if (items.empty()) return std::nullopt;
            std::optional<T> item(std::move(items.front()));
            items.pop_front();
            return item;
        }
    };

    size_t capacity_;
    Watched<State> state_;
};

}  // namespace tulm
