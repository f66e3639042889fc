#include "viewer/annot_tools.h"

#include <utility>

#include "base/text.h"

namespace tulm {
namespace {

Messages change_item(AnnotBoard& board, std::optional<uint32_t> id, Instant now, auto edit) {
    if (!board.find(id)) return {};
    board.push_undo_snapshot();
    board.change(*id, now, edit);
    return board.annot_put_message(*id);
}

Messages delete_item(AnnotBoard& board, std::optional<uint32_t> id) {
    if (!id) return {};
    board.push_undo_snapshot();
    return board.remove(*id);
}

}  // namespace

AnnotItem AnnotStyle::make_item(AnnotKind kind, std::vector<RemotePoint> points, std::string text) const {
    return {.points = std::move(points),
            .text = std::move(text),
            .fade = fade && kind != AnnotKind::Laser,
            .kind = kind,
            .colour = colour,
            .width = ANNOT_WIDTHS[size]};
}

uint32_t add_annot_item(AnnotState& state, AnnotKind kind, std::vector<RemotePoint> points, std::string text,
                        Instant now) {
    state.board.push_undo_snapshot();
    return state.board.add(state.style.make_item(kind, std::move(points), std::move(text)), now);
}

void expire_annotations(AnnotState& state, Instant now) {
    state.board.expire(now);
    if (!state.board.find(state.laser_id)) state.laser_id.reset();
    if (!state.board.find(state.selected)) state.selected.reset();
}

Messages remove_laser(AnnotState& state) {
    const auto id = std::exchange(state.laser_id, std::nullopt);
    return id ? state.board.remove(*id) : Messages{};
}

Messages choose_tool(AnnotState& state, AnnotTool tool) {
    state.tool = tool;
    if (tool != AnnotTool::Select) state.selected.reset();
    return tool == AnnotTool::Laser ? Messages{} : remove_laser(state);
}

Messages choose_colour(AnnotState& state, uint8_t colour, Instant now) {
    state.style.colour = colour;
    return change_item(state.board, state.selected, now, [&](AnnotItem& item) { item.colour = colour; });
}

Messages choose_size(AnnotState& state, uint8_t size, Instant now) {
    state.style.size = size;
    return change_item(state.board, state.selected, now, [&](AnnotItem& item) { item.width = ANNOT_WIDTHS[size]; });
}

Messages delete_selected(AnnotState& state) {
    return delete_item(state.board, std::exchange(state.selected, std::nullopt));
}

Messages undo_annotation(AnnotState& state, Instant now) {
    state.selected.reset();
    return state.board.undo(now);
}

Messages clear_annotations(AnnotState& state) {
    state.selected.reset();
    state.board.push_undo_snapshot();
    return state.board.clear();
}

void edit_text(AnnotState& state, const AnnotItem& item) {
    state.text_entry = TextEntry{.text = item.text, .anchor = item.points.front(), .item = item.id};
}

Messages commit_text_entry(AnnotState& state, Instant now) {
    const auto entry = std::exchange(state.text_entry, std::nullopt);
    if (!entry) return {};
    // Blanks at the start of a text are the user's way to indent it.
    const std::string text(trim_end(entry->text));
    if (text.empty()) return delete_item(state.board, entry->item);
    if (entry->item) return change_item(state.board, entry->item, now, [&](AnnotItem& item) { item.text = text; });
    state.selected.reset();
    return state.board.annot_put_message(add_annot_item(state, AnnotKind::Text, {entry->anchor}, text, now));
}

}  // namespace tulm
