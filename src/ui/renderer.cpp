#include "ui/renderer.h"

#include <cmath>
#include <utility>

namespace tulm::ui {
namespace {

/// Text in ever new sizes, as a resized window makes it, must not fill the atlas without end.
constexpr size_t MAX_GLYPHS = 8000;
constexpr int LAYER_COUNT = std::to_underlying(Layer::Tooltip) + 1;

ImFontAtlas& atlas() {
    return *ImGui::GetIO().Fonts;
}

}  // namespace

Renderer::Renderer(platform::Window& window) : window_(window) {
    ImGui::GetIO().IniFilename = nullptr;
    atlas().Flags |= ImFontAtlasFlags_NoMouseCursors;
}

void Renderer::begin_frame() {
    if (glyphs_.size() > MAX_GLYPHS) forget_glyphs();
    scale_ = window_.scale();
    const Vec2 pixels = window_.size() * scale_;
    ImGui::GetIO().DisplaySize = {std::round(pixels.x), std::round(pixels.y)};
    ImGui::NewFrame();
    draw_list_ = ImGui::GetBackgroundDrawList();
    layers_.Split(draw_list_, LAYER_COUNT);
}

void Renderer::discard_frame() {
    layers_.Merge(draw_list_);
    ImGui::EndFrame();
}

void Renderer::present_frame() {
    layers_.Merge(draw_list_);
    ImGui::Render();
    window_.present(*ImGui::GetDrawData());
}

ImDrawList& Renderer::draw_list(Layer layer) {
    layers_.SetCurrentChannel(draw_list_, std::to_underlying(layer));
    return *draw_list_;
}

GlyphImage Renderer::glyph_image(const Glyph& glyph, const RasterStyle& style) {
    const auto [stored, is_new] = glyphs_.try_emplace({glyph.font, glyph.index, style.pixels, style.shift, style.bold});
    if (is_new) stored->second = store(glyph.font->rasterise(glyph.index, style));

    const auto [offset, place] = stored->second;
    ImFontAtlasRect found;
    if (!atlas().GetCustomRect(place, &found)) return {};
    const Vec2 corner{static_cast<float>(offset.x), static_cast<float>(offset.y)};
    return {Rect::at(corner, {static_cast<float>(found.w), static_cast<float>(found.h)}), found.uv0, found.uv1};
}

void Renderer::forget_glyphs() {
    for (const auto& [key, glyph] : std::exchange(glyphs_, {})) {
        if (glyph.place != ImFontAtlasRectId_Invalid) atlas().RemoveCustomRect(glyph.place);
    }
}

Renderer::StoredGlyph Renderer::store(const GlyphBitmap& bitmap) {
    if (bitmap.coverage.empty()) return {};
    ImFontAtlasRect target;
    const ImFontAtlasRectId place = atlas().AddCustomRect(bitmap.size.width, bitmap.size.height, &target);
    if (place == ImFontAtlasRectId_Invalid) return {};
    auto coverage = bitmap.coverage.begin();
    for (int y = 0; y < target.h; ++y) {
        auto* row = static_cast<ImU32*>(atlas().TexData->GetPixelsAt(target.x, target.y + y));
        for (int x = 0; x < target.w; ++x) row[x] = IM_COL32(255, 255, 255, *coverage++);
    }
    return {bitmap.offset, place};
}

}  // namespace tulm::ui
