#include "core/annotations.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/text.h"
#include "base/utility.h"

namespace tulm {
namespace {

enum class OpCode : uint8_t { Put = 0, Remove = 1, Clear = 2 };

constexpr size_t POINT_SIZE = 4;

constexpr Duration LASER_LIFETIME = 1500ms;
constexpr Duration FADE_LIFETIME = 4s;

/// A text is not measured: these estimate its extent from its line height.
constexpr float LETTER_WIDTH = 0.55F;
constexpr float LINE_SPACING = 1.25F;

/// An outline with a shorter side than this can be hit anywhere inside.
constexpr float SMALL_OUTLINE = 0.05F;

void encode_item(ByteWriter& output, const AnnotItem& item) {
    const auto points = std::span(item.points).first(std::min(item.points.size(), MAX_ANNOT_POINTS));
    output.u32(item.id).u8(std::to_underlying(item.kind)).u8(item.colour).u8(item.width).flag(item.fade);
    output.u16(static_cast<uint16_t>(points.size()));
    for (const RemotePoint point : points) output.u16(point.x).u16(point.y);
    output.text(item.text);
}

AnnotItem decode_item(ByteReader& input) {
    AnnotItem item;
    item.id = input.u32();
    item.kind = AnnotKind{input.u8()};
    item.colour = static_cast<uint8_t>(input.u8() % ANNOT_PALETTE.size());
    item.width = std::clamp<uint8_t>(input.u8(), 1, MAX_ANNOT_WIDTH);
    item.fade = input.flag();
    ByteReader points(input.bytes(input.u16() * POINT_SIZE));
    while (points.remaining() > 0) item.points.push_back({.x = points.u16(), .y = points.u16()});
    item.text = first_chars(decode_utf8_lossy(input.rest()), MAX_ANNOT_CHARS);
    return item;
}

AnnotPoint anchor(const AnnotItem& item) {
    return item.points.empty() ? AnnotPoint{} : to_fractions(item.points.front());
}

AnnotBounds text_bounds(const AnnotItem& item, float aspect) {
    const auto lines = split(item.text, '\n');
    size_t columns = 1;
    for (const std::string_view line : lines) columns = std::max(columns, char_count(line));

    const float line_height = annot_sizes(item.width).line_height;
    const AnnotPoint corner = anchor(item);
    return {corner,
            {corner.x + static_cast<float>(columns) * line_height * LETTER_WIDTH / aspect,
             corner.y + static_cast<float>(lines.size()) * line_height * LINE_SPACING}};
}

AnnotBounds step_bounds(const AnnotItem& item, float aspect) {
    const float radius = annot_sizes(item.width).step_radius;
    const auto [x, y] = anchor(item);
    return {{x - radius / aspect, y - radius}, {x + radius / aspect, y + radius}};
}

AnnotBounds point_bounds(const AnnotItem& item) {
    AnnotBounds bounds{anchor(item), anchor(item)};
    for (const RemotePoint point : item.points) {
        const auto [x, y] = to_fractions(point);
        bounds.min = {std::min(bounds.min.x, x), std::min(bounds.min.y, y)};
        bounds.max = {std::max(bounds.max.x, x), std::max(bounds.max.y, y)};
    }
    return bounds;
}

float distance_to_segment(AnnotPoint point, AnnotPoint from, AnnotPoint to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length_squared = dx * dx + dy * dy;
    const float projection = (point.x - from.x) * dx + (point.y - from.y) * dy;
    const float along = length_squared == 0 ? 0 : std::clamp(projection / length_squared, 0.0F, 1.0F);
    return std::hypot(point.x - (from.x + along * dx), point.y - (from.y + along * dy));
}

/// For a point within the tolerance of the line's bounds, which is all that a line of one point asks.
bool touches_line(std::span<const RemotePoint> line, AnnotPoint point, float tolerance) {
    const auto touches_segment = [&](RemotePoint from, RemotePoint to) {
        return distance_to_segment(point, to_fractions(from), to_fractions(to)) <= tolerance;
    };
    return line.size() == 1 || std::ranges::adjacent_find(line, touches_segment) != line.end();
}

bool touches_outline(const AnnotBounds& box, AnnotPoint point, float tolerance) {
    const float to_nearest_edge = std::min({std::abs(point.x - box.min.x), std::abs(point.x - box.max.x),
                                            std::abs(point.y - box.min.y), std::abs(point.y - box.max.y)});
    return to_nearest_edge <= tolerance || std::min(box.max.x - box.min.x, box.max.y - box.min.y) < SMALL_OUTLINE;
}

Instant expiry(const AnnotEntry& entry) {
    if (entry.item.kind == AnnotKind::Laser) return entry.added + LASER_LIFETIME;
    return entry.item.fade ? entry.added + FADE_LIFETIME : NEVER;
}

}  // namespace

Bytes encode_annot_op(const AnnotOp& op) {
    Bytes payload;
    ByteWriter output(payload);
    const auto begin = [&](OpCode code) -> ByteWriter& { return output.u8(std::to_underlying(code)); };
    std::visit(Overloaded{
                   [&](const AnnotPut& put) { encode_item(begin(OpCode::Put), put.item); },
                   [&](const AnnotRemove& remove) { begin(OpCode::Remove).u32(remove.id); },
                   [&](const AnnotClear&) { begin(OpCode::Clear); },
               },
               op);
    return payload;
}

std::optional<AnnotOp> decode_annot_op(ByteView payload) {
    ByteReader input(payload);
    std::optional<AnnotOp> op;
    switch (OpCode{input.u8()}) {
        case OpCode::Put: op = AnnotPut{decode_item(input)}; break;
        case OpCode::Remove: op = AnnotRemove{input.u32()}; break;
        case OpCode::Clear: op = AnnotClear{}; break;
    }
    if (input.overrun()) return std::nullopt;
    return op;
}

AnnotSizes annot_sizes(uint8_t width) {
    if (width < 5) return {.line_height = 0.028F, .step_radius = 0.021F};
    if (width < 9) return {.line_height = 0.04F, .step_radius = 0.03F};
    return {.line_height = 0.058F, .step_radius = 0.0435F};
}

AnnotPoint to_fractions(RemotePoint point) {
    constexpr float WHOLE = RemotePoint::MAX;
    return {static_cast<float>(point.x) / WHOLE, static_cast<float>(point.y) / WHOLE};
}

AnnotBounds annot_bounds(const AnnotItem& item, float aspect) {
    switch (item.kind) {
        case AnnotKind::Text: return text_bounds(item, aspect);
        case AnnotKind::StepNumber: return step_bounds(item, aspect);
        default: return point_bounds(item);
    }
}

bool annot_hit_test(const AnnotItem& item, AnnotPoint point, float aspect, float tolerance) {
    const AnnotBounds box = annot_bounds(item, aspect);
    const bool near_box = point.x >= box.min.x - tolerance && point.x <= box.max.x + tolerance &&
                          point.y >= box.min.y - tolerance && point.y <= box.max.y + tolerance;
    if (!near_box) return false;

    switch (item.kind) {
        case AnnotKind::Pen:
        case AnnotKind::Line:
        case AnnotKind::Arrow:
        case AnnotKind::Highlight: return touches_line(item.points, point, tolerance);
        case AnnotKind::Box:
        case AnnotKind::Circle: return touches_outline(box, point, tolerance);
        default: return true;
    }
}

AnnotEntry* find_annot_entry(AnnotList& items, uint32_t id) {
    const auto found = std::ranges::find_if(items, [&](const AnnotEntry& entry) { return entry.item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

void remove_annot_items(AnnotList& items, uint32_t id) {
    std::erase_if(items, [&](const AnnotEntry& entry) { return entry.item.id == id; });
}

bool has_expiring_items(const AnnotList& items) {
    return std::ranges::any_of(items, [](const AnnotEntry& entry) { return expiry(entry) != NEVER; });
}

bool expire_annot_items(AnnotList& items, Instant now) {
    return std::erase_if(items, [&](const AnnotEntry& entry) { return now >= expiry(entry); }) > 0;
}

}  // namespace tulm
