// Collects a frame's drawing, layer by layer, in Dear ImGui's draw list, and keeps the glyphs in its texture atlas.
// Everything here is in pixels.
#pragma once

#include <map>
#include <tuple>

#include <imgui.h>

#include "platform/window.h"
#include "ui/fonts.h"
#include "ui/painter.h"

namespace tulm::ui {

struct GlyphImage {
    /// From the glyph's origin on the baseline. Without an area for a blank.
    Rect bounds;
    ImVec2 uv_min;
    ImVec2 uv_max;
};

class Renderer {
public:
    explicit Renderer(platform::Window& window);

    void begin_frame();
    /// A frame ends with exactly one of these two.
    void discard_frame();
    void present_frame();

    /// Pixels per point in this frame.
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] ImDrawList& draw_list(Layer layer);

    /// The result is good only until the next call, which may move the atlas.
    [[nodiscard]] GlyphImage glyph_image(const Glyph& glyph, const RasterStyle& style);
    /// Between frames, and before the fonts go.
    void forget_glyphs();

private:
    using GlyphKey = std::tuple<const Font*, uint32_t, float, float, bool>;
    struct StoredGlyph {
        Point offset;
        ImFontAtlasRectId place = ImFontAtlasRectId_Invalid;
    };

    static StoredGlyph store(const GlyphBitmap& bitmap);

    platform::Window& window_;
    float scale_ = 1;
    ImDrawList* draw_list_ = nullptr;
    ImDrawListSplitter layers_;
    std::map<GlyphKey, StoredGlyph> glyphs_;
};

}  // namespace tulm::ui
