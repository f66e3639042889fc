// The viewer's copy of what it has drawn on the remote screen, with its history. Each change returns the messages that
// make the same change on the host; for an item that has gone meanwhile there are none.
#pragma once

#include <concepts>
#include <deque>
#include <optional>
#include <vector>

#include "core/annotations.h"
#include "viewer/messages.h"

namespace tulm {

inline constexpr size_t UNDO_DEPTH = 60;

class AnnotBoard {
public:
    [[nodiscard]] const AnnotList& items() const { return items_; }
    /// Null if there is no such item.
    [[nodiscard]] const AnnotItem* find(std::optional<uint32_t> id) const;
    /// The uppermost item that lies within `tolerance` of a point, or null.
    [[nodiscard]] const AnnotItem* topmost_annot_at(AnnotPoint point, float aspect, float tolerance) const;
    /// One more than the highest step number.
    [[nodiscard]] uint64_t next_marker_number() const;
    /// There is more than a laser dot.
    [[nodiscard]] bool has_drawings() const;
    [[nodiscard]] bool can_undo() const { return !undo_stack_.empty(); }

    /// To be called before every change that the user can undo.
    void push_undo_snapshot();

    /// Gives the item a new id, which it returns. The host learns of it through `annot_put_message`.
    uint32_t add(AnnotItem item, Instant now);
    /// Runs `edit` on the item and restarts its expiry.
    void change(uint32_t id, Instant now, std::invocable<AnnotItem&> auto edit) {
        if (AnnotEntry* entry = find_annot_entry(items_, id)) {
            edit(entry->item);
            entry->added = now;
        }
    }
    [[nodiscard]] Messages annot_put_message(uint32_t id) const;

    [[nodiscard]] Messages remove(uint32_t id);
    [[nodiscard]] Messages clear();
    [[nodiscard]] Messages undo(Instant now);
    /// The host drops fading items and laser dots by itself.
    void expire(Instant now) { expire_annot_items(items_, now); }

private:
    AnnotList items_;
    std::deque<AnnotList> undo_stack_;
    uint32_t next_id_ = 1;
};

}  // namespace tulm
