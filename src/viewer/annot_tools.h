// The drawing tools for explaining things on the remote screen, and what the buttons of the drawing bar do. The host
// paints the items, so the viewer sees them in the remote picture. What the pointer does is in annot_pointer.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/annot_board.h"
#include "viewer/picture_layout.h"

namespace tulm {

/// A tool that makes items has the value of their `AnnotKind`.
enum class AnnotTool : uint8_t {
    Pen,
    Line,
    Arrow,
    Box,
    Circle,
    Text,
    StepNumber,
    Highlight,
    Laser,
    Select = 100,
    Zoom
};

/// The look of new items.
struct AnnotStyle {
    /// An index into `ANNOT_PALETTE`.
    uint8_t colour = 0;
    /// An index into `ANNOT_WIDTHS`.
    uint8_t size = 1;
    bool fade = false;

    [[nodiscard]] AnnotItem make_item(AnnotKind kind, std::vector<RemotePoint> points, std::string text = {}) const;
};

/// The popup in which the text of an item is typed.
struct TextEntry {
    std::string text;
    RemotePoint anchor;
    /// The item whose text is edited; none for a new one.
    std::optional<uint32_t> item;
    /// Where the popup was last drawn.
    std::optional<ui::Rect> text_area;
};

/// One press of the primary button on the picture, until its release.
struct AnnotGesture {
    /// The item that Select & move has taken, and its points at that time.
    struct Grab {
        uint32_t id = 0;
        std::vector<RemotePoint> points;
    };

    Vec2 press;
    Vec2 position;
    std::optional<Grab> grab;
    /// The item that the press makes or moves, once it has become a drag.
    std::optional<uint32_t> stroke;
};

struct AnnotState {
    bool enabled = false;
    AnnotTool tool = AnnotTool::Pen;
    AnnotStyle style;
    AnnotBoard board;
    std::optional<uint32_t> selected;
    std::optional<uint32_t> laser_id;
    std::optional<TextEntry> text_entry;
    std::optional<Zoom> zoom;
    std::optional<AnnotGesture> gesture;
    /// The item that has changed under the pointer and is yet to be sent, and when one was last sent.
    std::optional<uint32_t> live;
    std::optional<Instant> last_live;

    /// Null if nothing is selected.
    [[nodiscard]] const AnnotItem* selected_item() const { return board.find(selected); }
};

/// Adds an item in the current style, as a step that can be undone.
uint32_t add_annot_item(AnnotState& state, AnnotKind kind, std::vector<RemotePoint> points, std::string text,
                        Instant now);
/// Drops what has faded, and forgets a selection or a laser dot that went with it.
void expire_annotations(AnnotState& state, Instant now);
[[nodiscard]] Messages remove_laser(AnnotState& state);

[[nodiscard]] Messages choose_tool(AnnotState& state, AnnotTool tool);
/// These two also change the selected item.
[[nodiscard]] Messages choose_colour(AnnotState& state, uint8_t colour, Instant now);
[[nodiscard]] Messages choose_size(AnnotState& state, uint8_t size, Instant now);
[[nodiscard]] Messages delete_selected(AnnotState& state);
[[nodiscard]] Messages undo_annotation(AnnotState& state, Instant now);
[[nodiscard]] Messages clear_annotations(AnnotState& state);

/// Opens the text entry on a text item.
void edit_text(AnnotState& state, const AnnotItem& item);
/// Closes the text entry and keeps its text. An item whose text was emptied is removed.
[[nodiscard]] Messages commit_text_entry(AnnotState& state, Instant now);

}  // namespace tulm
