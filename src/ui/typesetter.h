// Lays out every text that the windows draw. Paragraphs are cached, so a text that stays the same is shaped once, and
// one that grows is shaped only where it grew.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/i18n.h"
#include "ui/fonts.h"
#include "ui/text_layout.h"
#include "ui/theme.h"

namespace tulm::ui {

class Typesetter {
public:
    Typesetter(FontSet fonts, Language language) : fonts_(std::move(fonts)), language_(language) {}

    /// The layout points to the fonts, so it must not outlive this object.
    [[nodiscard]] TextLayout layout(std::string_view text, const TextStyle& style, TextFit fit = {});

    /// Drops the paragraphs that were not asked for since the last call.
    void forget_unused();

private:
    struct Key {
        std::string text;
        FontFamily family;
        float size;
        float letter_spacing;
        float max_width;
        bool elide;

        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return std::hash<std::string>{}(key.text); }
    };
    struct Entry {
        std::shared_ptr<const Paragraph> paragraph;
        bool used = false;
    };

    std::shared_ptr<const Paragraph> cached_paragraph(std::string_view text, const TextStyle& style, TextFit fit);
    Paragraph make_paragraph(std::string_view text, const TextStyle& style, TextFit fit) const;

    FontSet fonts_;
    Language language_;
    std::unordered_map<Key, Entry, KeyHash> cache_;
};

}  // namespace tulm::ui
