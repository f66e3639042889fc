// The host's list of what the viewers have drawn, and the rules by which their messages change it.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/time.h"
#include "core/annotations.h"
#include "core/protocol.h"

namespace tulm {

/// True for the messages that put something on the screen, as opposed to removing it or changing a mode.
[[nodiscard]] bool adds_to_drawing(const AnnotOp& op);
[[nodiscard]] bool adds_to_drawing(const Draw& draw);

class Drawing {
public:
    /// One more pushes out the oldest.
    static constexpr size_t MAX_ITEMS = 300;

    /// Items are placed in fractions of the area, so they do not survive its change.
    void set_area(Rect area);
    void apply(AnnotOp op, Instant now);
    void apply(const Draw& draw, Instant now);
    /// True if anything went.
    bool expire(Instant now) { return expire_annot_items(items_, now); }
    /// Leaves nothing of the viewers' items and modes.
    void reset();

    [[nodiscard]] Rect area() const { return area_; }
    [[nodiscard]] const AnnotList& items() const { return items_; }

private:
    void put(AnnotItem item, Instant now);
    void append(AnnotItem item, Instant now);
    void add_stroke_point(const Draw& draw, Instant now);

    AnnotList items_;
    Rect area_;
    uint32_t stroke_counter_ = 0;
    bool stroke_fade_ = false;
};

}  // namespace tulm
