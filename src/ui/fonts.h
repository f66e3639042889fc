// The fonts of the user interface: those of Windows that this PC has, then the built-in ones.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"
#include "base/path.h"
#include "core/i18n.h"
#include "ui/theme.h"

struct hb_font_t;

namespace tulm::ui {

/// How a glyph is turned into pixels.
struct RasterStyle {
    /// The size of the em.
    float pixels = 0;
    /// How far to the right of a pixel's edge the glyph starts, from 0 to 1.
    float shift = 0;
    /// Thickens a font that is not bold by itself.
    bool bold = false;
};

struct GlyphBitmap {
    /// Of the top left corner, from the glyph's origin on the baseline.
    Point offset;
    Size size;
    /// One byte for each pixel.
    Bytes coverage;
};

class Font {
public:
    /// Null unless `content` is a scalable font.
    [[nodiscard]] static std::shared_ptr<const Font> load(std::string key, Bytes content);
    ~Font();

    [[nodiscard]] const std::string& key() const { return key_; }
    [[nodiscard]] bool has_glyph(char32_t character) const;
    /// Measures in the font's own units.
    [[nodiscard]] hb_font_t* shaper() const;
    [[nodiscard]] float units_per_em() const;
    /// Empty for a blank and for a glyph that the font cannot draw.
    [[nodiscard]] GlyphBitmap rasterise(uint32_t glyph, const RasterStyle& style) const;

private:
    struct Faces;
    Font(std::string key, std::unique_ptr<Faces> faces);

    std::string key_;
    std::unique_ptr<Faces> faces_;
};

/// A character is drawn with the first font that has it. Never empty.
using FontList = std::vector<std::shared_ptr<const Font>>;

struct FontSet {
    FontList proportional;
    FontList bold;
    FontList digits;
    FontList monospace;

    [[nodiscard]] const FontList& family(FontFamily family) const;
};

/// Reads the fonts, the Arabic ones first for an Arabic window. One that cannot be read is left out.
[[nodiscard]] FontSet install_ui_fonts(Language language, const Path& folder = "C:\\Windows\\Fonts");

}  // namespace tulm::ui
