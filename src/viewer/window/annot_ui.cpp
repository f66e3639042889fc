#include <algorithm>
#include <array>

#include "ui/overlays.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "viewer/window/panels.h"
#include "viewer/window/style.h"

namespace tulm {
namespace {

using ui::Ui;

struct ToolName {
    AnnotTool tool;
    TextKey text;
};

constexpr std::array<ToolName, 11> TOOLS{{
    {AnnotTool::Pen, TextKey::Pen},
    {AnnotTool::Highlight, TextKey::Highlight},
    {AnnotTool::Arrow, TextKey::Arrow},
    {AnnotTool::Line, TextKey::Line},
    {AnnotTool::Box, TextKey::Box},
    {AnnotTool::Circle, TextKey::Circle},
    {AnnotTool::Text, TextKey::Text},
    {AnnotTool::StepNumber, TextKey::StepNumber},
    {AnnotTool::Laser, TextKey::Laser},
    {AnnotTool::Zoom, TextKey::Zoom},
    {AnnotTool::Select, TextKey::SelectAndMove},
}};

constexpr float BUTTON_HEIGHT = 26;
constexpr Vec2 SWATCH_SIZE{20, 20};
constexpr float SWATCH_RADIUS = 4;
constexpr Vec2 SIZE_BUTTON{24, 24};
constexpr std::array<float, ANNOT_WIDTHS.size()> DOT_DIAMETERS{4, 8, 13};

constexpr ui::Colour MARKED{120, 200, 255};
constexpr ui::Stroke CHOSEN_SWATCH{3, MARKED};
constexpr ui::Stroke OTHER_SWATCH{1, {160, 160, 160}};
constexpr ui::FrameStyle ZOOM_FRAME{.fill = MARKED.with_alpha(30), .border = {2, MARKED}, .radius = 2};
constexpr ui::FrameStyle SELECTION_FRAME{.border = {2, MARKED}, .radius = 4};
constexpr float SELECTION_MARGIN = 6;

constexpr float TEXT_ENTRY_WIDTH = 320;
constexpr float SMALLEST_ENTRY_TEXT = 14;

constexpr ui::ButtonStyle tool_style(bool selected) {
    return viewer_style::bar_button(13, BUTTON_HEIGHT, 6, selected);
}

ui::Response tool_button(Ui& row, TextKey text, bool selected = false) {
    return ui::button(row, text, tool_style(selected));
}

void tool_buttons(AnnotState& state, Ui& row, Messages& messages) {
    for (const auto& [tool, text] : TOOLS) {
        if (tool_button(row, text, state.tool == tool).clicked) append(messages, choose_tool(state, tool));
    }
}

void colour_swatches(AnnotState& state, Ui& row, Messages& messages) {
    for (size_t index = 0; index < ANNOT_PALETTE.size(); ++index) {
        const auto colour = static_cast<uint8_t>(index);
        const ui::Response swatch = row.area(SWATCH_SIZE, ui::Sense::Button);
        row.painter().frame(swatch.rect, {.fill = viewer_style::opaque(ANNOT_PALETTE[colour]),
                                          .border = colour == state.style.colour ? CHOSEN_SWATCH : OTHER_SWATCH,
                                          .radius = SWATCH_RADIUS});
        if (swatch.clicked) append(messages, choose_colour(state, colour, row.context().now()));
    }
}

void size_buttons(AnnotState& state, Ui& row, Messages& messages) {
    for (size_t index = 0; index < DOT_DIAMETERS.size(); ++index) {
        const auto size = static_cast<uint8_t>(index);
        const ui::Response button = row.area(SIZE_BUTTON, ui::Sense::Button);
        const ui::Colour ink = ui::paint_button(row, button, tool_style(size == state.style.size));
        row.painter().disc(button.rect.centre(), DOT_DIAMETERS[size] / 2, ink);
        if (button.tooltip(TextKey::ThicknessAndSize).clicked) {
            append(messages, choose_size(state, size, row.context().now()));
        }
    }
}

/// Each of these is there only while it has something to act on.
void edit_buttons(AnnotState& state, Ui& row, Messages& messages) {
    if (const AnnotItem* item = state.selected_item()) {
        if (item->kind == AnnotKind::Text && tool_button(row, TextKey::EditText).clicked) edit_text(state, *item);
        if (tool_button(row, TextKey::Delete).clicked) append(messages, delete_selected(state));
    }
    if (state.board.can_undo() && tool_button(row, TextKey::Undo).clicked) {
        append(messages, undo_annotation(state, row.context().now()));
    }
    if (state.zoom && tool_button(row, TextKey::FullView).tooltip(TextKey::FullViewHint).clicked) state.zoom.reset();
    if (state.board.has_drawings() && tool_button(row, TextKey::Clear).clicked) {
        append(messages, clear_annotations(state));
    }
}

Vec2 to_window(const PictureLayout& layout, AnnotPoint point) {
    return layout.to_window({point.x, point.y});
}

void selection_box(const AnnotItem& item, const Ui& ui, const PictureLayout& layout) {
    const AnnotBounds bounds = annot_bounds(item, layout.aspect());
    const ui::Rect box{to_window(layout, bounds.min), to_window(layout, bounds.max)};
    ui.painter().frame(box.grown(SELECTION_MARGIN), SELECTION_FRAME);
}

enum class EntryChoice { None, Done, Cancel };

EntryChoice text_entry_area(Ui& ui, std::string& text, const ui::TextStyle& style) {
    const ui::Response field = ui::text_field(ui, "annotation text", text,
                                              {.hint = TextKey::TypeHere,
                                               .style = style,
                                               .rows = 2,
                                               .max_rows = 5,
                                               .max_length = MAX_ANNOT_CHARS,
                                               .enter_submits = true});
    field.request_focus();
    EntryChoice choice = field.submitted ? EntryChoice::Done : EntryChoice::None;
    if (ui.context().key_press(ui::KeyCode::Escape)) choice = EntryChoice::Cancel;
    ui.row([&](Ui& row) {
        if (ui::button(row, TextKey::Done, ui::PRIMARY_BUTTON).clicked) choice = EntryChoice::Done;
        if (ui::button(row, TextKey::Cancel, ui::PLAIN_BUTTON).clicked) choice = EntryChoice::Cancel;
    });
    return choice;
}

/// The text is typed about as large, and in the colour, as the host will paint it.
Messages text_entry_popup(AnnotState& state, Ui& ui, const PictureLayout& layout) {
    TextEntry& entry = *state.text_entry;
    const float line_height = annot_sizes(ANNOT_WIDTHS[state.style.size]).line_height;
    const ui::TextStyle style{std::max(SMALLEST_ENTRY_TEXT, layout.picture_rect.height() * line_height),
                              viewer_style::opaque(ANNOT_PALETTE[state.style.colour])};
    EntryChoice choice = EntryChoice::None;
    entry.text_area =
        ui::floating_area(ui, "text entry", to_window(layout, to_fractions(entry.anchor)), TEXT_ENTRY_WIDTH,
                          [&](Ui& popup) { choice = text_entry_area(popup, entry.text, style); });
    if (choice == EntryChoice::Cancel) state.text_entry.reset();
    return choice == EntryChoice::Done ? commit_text_entry(state, ui.context().now()) : Messages{};
}

}  // namespace

Messages annotation_toolbar(AnnotState& state, Ui& ui) {
    Messages messages;
    const ui::RowOptions group{.spacing = viewer_style::BAR_SPACING};
    ui.row({.wrap = true, .min_height = BUTTON_HEIGHT, .spacing = viewer_style::BAR_SPACING}, [&](Ui& row) {
        tool_buttons(state, row, messages);
        row.space(8);
        row.row(group, [&](Ui& swatches) { colour_swatches(state, swatches, messages); });
        row.space(6);
        row.row(group, [&](Ui& sizes) { size_buttons(state, sizes, messages); });
        row.space(8);
        if (tool_button(row, TextKey::Fade, state.style.fade).tooltip(TextKey::FadeHint).clicked) {
            state.style.fade = !state.style.fade;
        }
        edit_buttons(state, row, messages);
    });
    return messages;
}

Messages annotation_overlays(AnnotState& state, Ui& ui, const PictureLayout& layout) {
    if (state.tool == AnnotTool::Zoom && state.gesture) {
        ui.painter().frame(ui::Rect::spanning(state.gesture->press, state.gesture->position), ZOOM_FRAME);
    }
    if (state.text_entry) return text_entry_popup(state, ui, layout);
    if (const AnnotItem* item = state.selected_item()) selection_box(*item, ui, layout);
    return {};
}

}  // namespace tulm
