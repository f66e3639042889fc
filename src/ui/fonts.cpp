/*
 * Turns font files into fonts that can be measured and drawn, and sorts them into one list per
 * family. Each font keeps its bytes in memory, and a FreeType face and a HarfBuzz font read them
 * in place: shaping goes through the HarfBuzz font, drawing through the face. A Windows font that
 * is absent or unusable becomes a null pointer and is filtered out of the lists, whereas a damaged
 * built-in font is fatal, so each list has at least one entry. Drawing changes the face's size and
 * its glyph slot, so two threads must not rasterise with one font at the same time.
 */
#include "ui/fonts.h"

#include <cmath>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include "base/error.h"
#include "base/utility.h"
#include "core/whole_file.h"
#include "embedded/dejavusans_ttf.h"
#include "embedded/dejavusansmono_ttf.h"

namespace tulm::ui {
namespace {

/// FreeType measures in 64ths of a pixel.
constexpr float FIXED_POINT = 64;
constexpr float MEDIUM_WEIGHT = 500;
/// What a regular font's stems gain when it stands in for a bold one, in ems.
constexpr float EMBOLDENING = 0.035F;

// Rounds to the nearest step: 13 pixels give 832, and 0.7 pixels, which is 44.8 steps, give 45.
FT_Pos to_fixed(float pixels) {
    return std::lround(pixels * FIXED_POINT);
}

std::shared_ptr<const Font> add_windows_font(const Path& folder, std::string key, std::string_view file_name) {
    auto content = read_file(folder / file_name);
    return content ? Font::load(std::move(key), std::move(*content)) : nullptr;
}

std::shared_ptr<const Font> built_in_font(std::string key, std::string_view content) {
    auto font = Font::load(std::move(key), Bytes(content.begin(), content.end()));
    if (!font) fatal("the built-in font is damaged");
    return font;
}

// Keeps the order of the rest, which decides the font that a character is drawn with.
FontList present(FontList fonts) {
    std::erase(fonts, nullptr);
    return fonts;
}

}  // namespace

// The order of the members matters, because they are destroyed from last to first: the shaper, the
// face, the library that made the face, and at the end the bytes that they read.
struct Font::Faces {
    Bytes content;
    std::unique_ptr<FT_LibraryRec_, FreeWith<FT_Done_FreeType>> library;
    std::unique_ptr<FT_FaceRec_, FreeWith<FT_Done_Face>> outlines;
    std::unique_ptr<hb_font_t, FreeWith<hb_font_destroy>> shaper;
};

std::shared_ptr<const Font> Font::load(std::string key, Bytes content) {
    auto faces = std::make_unique<Faces>(std::move(content));
    // The view must be of the member, as `content` has been moved from. These bytes have to stay
    // in place for as long as the font lives.
    const ByteView data = faces->content;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    faces->library.reset(library);
    FT_Face outlines = nullptr;
    if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &outlines) != 0) return nullptr;
    faces->outlines.reset(outlines);
    if (!FT_IS_SCALABLE(outlines)) return nullptr;

    const std::unique_ptr<hb_blob_t, FreeWith<hb_blob_destroy>> blob(
        hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    // The HarfBuzz font holds a reference to its face, and the face one to the blob, so both local
    // handles may go when this function returns.
    const std::unique_ptr<hb_face_t, FreeWith<hb_face_destroy>> face(hb_face_create(blob.get(), 0));
    faces->shaper.reset(hb_font_create(face.get()));
    return std::shared_ptr<const Font>(new Font(std::move(key), std::move(faces)));
}

Font::Font(std::string key, std::unique_ptr<Faces> faces) : key_(std::move(key)), faces_(std::move(faces)) {}

Font::~Font() = default;

bool Font::has_glyph(char32_t character) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(shaper(), character, &glyph) != 0;
}

hb_font_t* Font::shaper() const {
    return faces_->shaper.get();
}

float Font::units_per_em() const {
    return faces_->outlines->units_per_EM;
}

GlyphBitmap Font::rasterise(uint32_t glyph, const RasterStyle& style) const {
    FT_Face face = faces_->outlines.get();
    // Light hinting works only vertically, so the widths that the layout counted on stay true.
    if (FT_Set_Char_Size(face, 0, to_fixed(style.pixels), 0, 0) != 0 ||
        FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) {
        return {};
    }
    FT_GlyphSlot slot = face->glyph;
    if (style.bold && hb_style_get_value(shaper(), HB_STYLE_TAG_WEIGHT) < MEDIUM_WEIGHT) {
        // Thickens sideways only, so that the glyph keeps its height. At 20 pixels the stems gain
        // 0.7 pixels. A font of weight 500 or more is left as it is.
        FT_Outline_EmboldenXY(&slot->outline, to_fixed(style.pixels * EMBOLDENING), 0);
    }
    FT_Outline_Translate(&slot->outline, to_fixed(style.shift), 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return {};

    const FT_Bitmap& source = slot->bitmap;
    // FreeType counts `bitmap_top` upwards from the baseline, but offsets grow downwards: a top 12
    // pixels above the baseline becomes -12.
    GlyphBitmap bitmap{.offset = {slot->bitmap_left, -slot->bitmap_top},
                       .size = {static_cast<int>(source.width), static_cast<int>(source.rows)}};
    // Rows may be padded, so they are `pitch` bytes apart in the source but packed to `width`
    // bytes in `coverage`.
    for (int y = 0; y < bitmap.size.height; ++y) {
        const uint8_t* row = source.buffer + y * source.pitch;
        bitmap.coverage.insert(bitmap.coverage.end(), row, row + source.width);
    }
    return bitmap;
}

const FontList& FontSet::family(FontFamily family) const {
    switch (family) {
        case FontFamily::Proportional: return proportional;
        case FontFamily::Bold: return bold;
        case FontFamily::Digits: return digits;
        case FontFamily::Monospace: return monospace;
    }
    std::unreachable();
}

FontSet install_ui_fonts(Language language, const Path& folder) {
    const auto segoe = add_windows_font(folder, "segoe", "segoeui.ttf");
    const auto segoe_semibold = add_windows_font(folder, "segoe-sb", "seguisb.ttf");
    const auto dubai = add_windows_font(folder, "dubai", "DUBAI-REGULAR.TTF");
    const auto dubai_medium = add_windows_font(folder, "dubai-md", "DUBAI-MEDIUM.TTF");
    const auto tahoma = add_windows_font(folder, "tahoma", "tahoma.ttf");
    const auto bahnschrift = add_windows_font(folder, "bahn", "bahnschrift.ttf");
    const auto built_in = built_in_font("built-in", embedded::dejavusans_ttf());

    const auto both_scripts = [&](const auto& latin, const auto& arabic) {
        return present(is_right_to_left(language) ? FontList{arabic, latin, tahoma, built_in}
                                                  : FontList{latin, arabic, tahoma, built_in});
    };
    // The monospaced list needs no filtering, since `built_in_font` does not return null.
    return {.proportional = both_scripts(segoe, dubai),
            .bold = both_scripts(segoe_semibold, dubai_medium),
            .digits = present({bahnschrift, tahoma, built_in}),
            .monospace = {built_in_font("built-in-mono", embedded::dejavusansmono_ttf()), built_in}};
}

}  // namespace tulm::ui
