#include <algorithm>
#include <ranges>
#include <string>
#include <vector>

#include "viewer/window/panels.h"
#include "viewer/window/style.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr Vec2 TAB_SIZE{70, 18};
constexpr ui::Stroke CHEVRON{2, ui::colours::WHITE};

constexpr Vec2 CHAT_BUTTON_SIZE{30, 112};
constexpr float CHAT_BUTTON_RADIUS = 10;
constexpr ui::Colour CHAT_UNAVAILABLE{47, 52, 63, 200};
constexpr ui::TextStyle CHAT_BUTTON_TEXT{14, ui::colours::WHITE};
constexpr ui::Colour BADGE{220, 50, 50};
constexpr float BADGE_RADIUS = 9;
constexpr ui::TextStyle BADGE_TEXT{11, ui::colours::WHITE};
constexpr uint64_t LARGEST_BADGE = 99;

constexpr ui::FrameStyle LINE_FRAME{.fill = {9, 12, 21, 220}, .radius = 10, .padding = {14, 7}};
constexpr float LINE_TEXT_SIZE = 15;
constexpr float LINE_MARGIN = 16;
constexpr float LINE_GAP = 8;
constexpr ui::Colour RECORDING{255, 110, 110};
constexpr ui::Colour RECONNECTING{255, 210, 120};
constexpr ui::Colour ENDED{255, 160, 160};

void show_bar_tab(WindowParts& parts, Ui& ui) {
    const Vec2 centre{ui.bounds().centre().x, ui.bounds().min.y + TAB_SIZE.y / 2};
    const ui::Response tab = ui.interact(ui::Rect::around(centre, TAB_SIZE), ui::Sense::Button, "show bar");
    ui.painter().fill(tab.rect, tab.hovered ? viewer_style::SELECTED : viewer_style::BAR,
                      {TAB_SIZE.y / 2, ui::Rounding::Bottom});
    ui.painter().line({centre + Vec2{-7, -3}, centre + Vec2{0, 3}, centre + Vec2{7, -3}}, CHEVRON);
    if (tab.tooltip(TextKey::ShowBar).clicked) parts.bar_hidden = false;
}

void unread_badge(const ui::Painter& painter, Vec2 centre, uint64_t unread) {
    painter.disc(centre, BADGE_RADIUS, BADGE);
    painter.text(centre, ui::anchor::CENTRE, std::to_string(std::min(unread, LARGEST_BADGE)), BADGE_TEXT);
}

void edge_chat_button(ViewerApp& app, Ui& ui) {
    const Vec2 centre = ui.from_trailing(ui.bounds(), {CHAT_BUTTON_SIZE.x / 2, ui.bounds().height() / 2});
    const ui::Response button = ui.interact(ui::Rect::around(centre, CHAT_BUTTON_SIZE), ui::Sense::Button, "chat");
    const bool available = app.session.extras;
    const ui::Colour fill = button.hovered || app.parts.chat_open ? viewer_style::SELECTED : viewer_style::BAR;
    const auto inner_corners = ui.right_to_left() ? ui::Rounding::Right : ui::Rounding::Left;

    ui.painter().fill(button.rect, available ? fill : CHAT_UNAVAILABLE, {CHAT_BUTTON_RADIUS, inner_corners});
    ui.painter().text_upwards(centre, app.text(TextKey::Chat), CHAT_BUTTON_TEXT);
    if (const uint64_t unread = app.feed->lock()->changes) {
        unread_badge(ui.painter(), {centre.x, button.rect.min.y}, unread);
    }
    button.tooltip(available ? TextKey::Chat : TextKey::PeerNeedsUpdate);
    if (available && button.clicked) app.parts.chat_open = !app.parts.chat_open;
}

struct MessageLine {
    std::string text;
    ui::Colour colour;
};

ui::Colour notice_colour(Notice::Tone tone) {
    if (tone == Notice::Tone::Error) return ui::colours::RED;
    return tone == Notice::Tone::Success ? ui::colours::GREEN : ui::colours::AMBER;
}

std::vector<MessageLine> message_lines(const ViewerApp& app) {
    std::vector<MessageLine> lines;
    if (const auto transfer = app.feed->lock()->receiving) {
        lines.push_back({fmt::format("{} - {:.0f}%", transfer->name, transfer->fraction * 100), ui::colours::WHITE});
    }
    if (app.recording.recorder) lines.push_back({fmt::format("● {}", app.text(TextKey::Recording)), RECORDING});
    if (app.life.reconnection) lines.push_back({std::string(app.text(TextKey::WaitingToReconnect)), RECONNECTING});
    if (app.life.ended_at) lines.push_back({std::string(app.text(TextKey::SessionEnded)), ENDED});
    if (app.notice) lines.push_back({app.notice->text, notice_colour(app.notice->tone)});
    return lines;
}

/// The last line is the lowest.
void draw_message_lines(const std::vector<MessageLine>& lines, const Ui& ui) {
    const ui::Rect room = ui.bounds().inside({LINE_MARGIN, LINE_MARGIN});
    const ui::TextFit fit{.max_width = room.inside(LINE_FRAME.padding).width()};
    float bottom = room.max.y;
    for (const auto& [text, colour] : std::views::reverse(lines)) {
        const ui::TextLayout layout = ui.context().layout(text, {LINE_TEXT_SIZE}, fit);
        const Vec2 size = layout.size + LINE_FRAME.padding.total();
        const auto box = ui::Rect::around({room.centre().x, bottom - size.y / 2}, size);
        ui.painter().frame(box, LINE_FRAME);
        ui.painter().text(box.inside(LINE_FRAME.padding).min, layout, colour);
        bottom = box.min.y - LINE_GAP;
    }
}

}  // namespace

void central_panel(ViewerApp& app, RemotePicture& picture, Ui& ui) {
    if (!app.identity_warning) remote_screen_panel(app, picture, ui);
    if (app.parts.bar_hidden) show_bar_tab(app.parts, ui);
    if (app.allows(Permission::Chat)) edge_chat_button(app, ui);
    draw_message_lines(message_lines(app), ui);
}

}  // namespace tulm
