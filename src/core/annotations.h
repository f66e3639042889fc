// What a viewer draws on the shared screen. The viewer's tools and the host's overlay each keep a list of these items,
// and every change travels as the payload of one `Annot` message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/colour.h"
#include "base/time.h"
#include "core/protocol.h"

namespace tulm {

inline constexpr size_t MAX_ANNOT_POINTS = 8000;
inline constexpr size_t MAX_ANNOT_CHARS = 500;
inline constexpr uint8_t MAX_ANNOT_WIDTH = 40;

/// Red, yellow, green, blue, black and white.
inline constexpr std::array<Rgb, 6> ANNOT_PALETTE{
    {{230, 45, 45}, {255, 200, 0}, {40, 170, 80}, {40, 120, 224}, {20, 20, 20}, {250, 250, 250}}};
/// One width of each size class: small, medium and large.
inline constexpr std::array<uint8_t, 3> ANNOT_WIDTHS{3, 6, 11};

/// An item from a newer peer may have a kind that is not named here.
enum class AnnotKind : uint8_t { Pen, Line, Arrow, Box, Circle, Text, StepNumber, Highlight, Laser };

struct AnnotItem {
    std::vector<RemotePoint> points;
    /// For `Text` and `StepNumber`.
    std::string text;
    uint32_t id = 0;
    bool fade = false;
    AnnotKind kind = AnnotKind::Pen;
    /// An index into `ANNOT_PALETTE`.
    uint8_t colour = 0;
    /// In pixels of a shared area that is 1080 high.
    uint8_t width = 1;

    bool operator==(const AnnotItem&) const = default;
};

/// Adds the item, or replaces the one with its id.
struct AnnotPut {
    AnnotItem item;

    bool operator==(const AnnotPut&) const = default;
};

struct AnnotRemove {
    uint32_t id = 0;

    bool operator==(const AnnotRemove&) const = default;
};

struct AnnotClear {
    bool operator==(const AnnotClear&) const = default;
};

using AnnotOp = std::variant<AnnotPut, AnnotRemove, AnnotClear>;

[[nodiscard]] Bytes encode_annot_op(const AnnotOp& op);
/// None for an invalid payload. Colour, width and text are brought within their limits.
[[nodiscard]] std::optional<AnnotOp> decode_annot_op(ByteView payload);

/// The `kind` of a `Draw` message: plain pen strokes, for peers that know no annotations.
namespace draw_kind {
inline constexpr uint8_t START = 0;
/// So does every kind below `START_COLOURED` that is not named here.
inline constexpr uint8_t ADD_POINT = 1;
inline constexpr uint8_t CLEAR = 2;
inline constexpr uint8_t UNDO = 3;
inline constexpr uint8_t FADE_ON = 4;
inline constexpr uint8_t FADE_OFF = 5;
/// Plus the index of one of the palette's first four colours.
inline constexpr uint8_t START_COLOURED = 10;
}  // namespace draw_kind

/// The sizes that go with a stroke width, as fractions of the shared picture's height.
struct AnnotSizes {
    float line_height = 0;
    float step_radius = 0;
};
[[nodiscard]] AnnotSizes annot_sizes(uint8_t width);

/// A position as fractions of the shared picture, from 0 to 1.
struct AnnotPoint {
    float x = 0;
    float y = 0;
};
[[nodiscard]] AnnotPoint to_fractions(RemotePoint point);

struct AnnotBounds {
    AnnotPoint min;
    AnnotPoint max;
};

/// `aspect` is the shared picture's width divided by its height. The stroke width is not included.
[[nodiscard]] AnnotBounds annot_bounds(const AnnotItem& item, float aspect);
[[nodiscard]] bool annot_hit_test(const AnnotItem& item, AnnotPoint point, float aspect, float tolerance);

struct AnnotEntry {
    AnnotItem item;
    /// When it was last put; its expiry counts from here.
    Instant added;
};
/// In painting order: later entries cover earlier ones.
using AnnotList = std::vector<AnnotEntry>;

/// Null if the list has no such item.
[[nodiscard]] AnnotEntry* find_annot_entry(AnnotList& items, uint32_t id);
void remove_annot_items(AnnotList& items, uint32_t id);
/// True if the list holds a laser dot or a fading item.
[[nodiscard]] bool has_expiring_items(const AnnotList& items);
/// Removes laser dots after 1.5 s and fading items after 4 s. True if any went.
bool expire_annot_items(AnnotList& items, Instant now);

}  // namespace tulm
