// Pictures in memory: four bytes a pixel in the order R, G, B, A, and rows from the top.
#pragma once

#include "base/bytes.h"
#include "base/error.h"
#include "base/geometry.h"
#include "platform/pixels.h"

namespace tulm {

inline constexpr size_t PIXEL_SIZE = 4;

/// The largest picture that a peer or a file can make this program allocate.
inline constexpr uint64_t MAX_PICTURE_SIDE = 32768;
inline constexpr uint64_t MAX_PICTURE_PIXELS = uint64_t{1} << 27;

/// Fails for a size beyond the limits.
[[nodiscard]] Result<Size> checked_picture_size(uint32_t width, uint32_t height);

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba OPAQUE_BLACK{};

/// A picture, or a rectangle of one, that someone else owns. Its rows are `stride` bytes apart.
struct RgbaView {
    const uint8_t* data = nullptr;
    Size size;
    size_t stride = 0;

    [[nodiscard]] const uint8_t* row(int y) const { return data + y * stride; }
    /// The area must lie inside the picture.
    [[nodiscard]] RgbaView crop(const Rect& area) const {
        return {row(area.y) + area.x * PIXEL_SIZE, area.size(), stride};
    }
};

/// A picture that owns its pixels, without padding between the rows.
struct RgbaFrame {
    Bytes pixels;
    int width = 0;
    int height = 0;

    [[nodiscard]] static RgbaFrame filled(Size size, Rgba colour);

    [[nodiscard]] Size size() const { return {width, height}; }
    [[nodiscard]] size_t stride() const { return width * PIXEL_SIZE; }
    [[nodiscard]] uint8_t* row(int y) { return pixels.data() + y * stride(); }
    [[nodiscard]] Rgba at(int x, int y) const;

    [[nodiscard]] RgbaView view() const { return {pixels.data(), size(), stride()}; }
    operator RgbaView() const { return view(); }

    /// Takes a new size, in the memory that it has if that is enough. The content is then arbitrary.
    void reshape(Size size);
    void fill(Rgba colour);

    bool operator==(const RgbaFrame&) const = default;
};

/// Copies a picture so that its top-left corner is at `corner`, which is not negative. What does not fit is cut off.
void paste(RgbaFrame& target, Point corner, const RgbaView& picture);

enum class Alpha { Keep, MakeOpaque };

void paste(RgbaFrame& target, Point corner, const platform::BgraView& picture, Alpha alpha);

}  // namespace tulm
