#include "viewer/annot_board.h"

#include <algorithm>
#include <ranges>

#include "base/text.h"

namespace tulm {
namespace {

Annot annot_message(const AnnotOp& op) {
    return {encode_annot_op(op)};
}

}  // namespace

const AnnotItem* AnnotBoard::find(std::optional<uint32_t> id) const {
    const auto entry = std::ranges::find_if(items_, [id](const AnnotEntry& each) { return each.item.id == id; });
    return entry == items_.end() ? nullptr : &entry->item;
}

const AnnotItem* AnnotBoard::topmost_annot_at(AnnotPoint point, float aspect, float tolerance) const {
    for (const AnnotEntry& entry : std::views::reverse(items_)) {
        if (annot_hit_test(entry.item, point, aspect, tolerance)) return &entry.item;
    }
    return nullptr;
}

uint64_t AnnotBoard::next_marker_number() const {
    uint32_t highest = 0;
    for (const auto& [item, added] : items_) {
        if (item.kind != AnnotKind::StepNumber) continue;
        highest = std::max(highest, parse_unsigned<uint32_t>(item.text).value_or(0));
    }
    return uint64_t{highest} + 1;
}

bool AnnotBoard::has_drawings() const {
    return std::ranges::any_of(items_, [](const AnnotEntry& entry) { return entry.item.kind != AnnotKind::Laser; });
}

void AnnotBoard::push_undo_snapshot() {
    undo_stack_.push_back(items_);
    if (undo_stack_.size() > UNDO_DEPTH) undo_stack_.pop_front();
}

uint32_t AnnotBoard::add(AnnotItem item, Instant now) {
    item.id = next_id_++;
    items_.push_back({std::move(item), now});
    return items_.back().item.id;
}

Messages AnnotBoard::annot_put_message(uint32_t id) const {
    const AnnotItem* item = find(id);
    return item ? Messages{annot_message(AnnotPut{*item})} : Messages{};
}

Messages AnnotBoard::remove(uint32_t id) {
    remove_annot_items(items_, id);
    return {annot_message(AnnotRemove{id})};
}

Messages AnnotBoard::clear() {
    items_.clear();
    return {annot_message(AnnotClear{})};
}

Messages AnnotBoard::undo(Instant now) {
    if (!can_undo()) return {};
    Messages messages = clear();
    items_ = std::move(undo_stack_.back());
    undo_stack_.pop_back();
    for (auto& [item, added] : items_) {
        added = now;
        messages.push_back(annot_message(AnnotPut{item}));
    }
    return messages;
}

}  // namespace tulm
