#include <array>
#include <string>
#include <vector>

#include "ui/overlays.h"
#include "ui/widgets.h"
#include "viewer/actions.h"
#include "viewer/window/panels.h"
#include "viewer/window/style.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr float BUTTON_HEIGHT = 30;
constexpr float ACTIONS_MENU_WIDTH = 230;
constexpr float DOT_RADIUS = 4.5F;
constexpr float DOT_BOX = 10;
constexpr float SWATCH_SIZE = 22;
constexpr ui::TextStyle PEER_TEXT = ui::heading_text(16, ui::colours::WHITE);
constexpr ui::TextStyle CONNECTION_TEXT{12, {170, 186, 220}};
constexpr ui::ButtonStyle DISCONNECT_BUTTON = ui::filled_style(ui::colours::DANGER, 13.5F).at_least({110, 30});
constexpr std::array<ui::Colour, 4> STROKE_COLOURS{{{230, 45, 45}, {255, 200, 0}, {40, 180, 80}, {40, 120, 224}}};

constexpr ui::ButtonStyle toolbar_style(bool selected = false) {
    return viewer_style::bar_button(13.5F, BUTTON_HEIGHT, 7, selected);
}

ui::Response toolbar_button(Ui& row, ui::Text text, bool selected = false) {
    return ui::button(row, text, toolbar_style(selected));
}

/// Returns true when it has just flipped `on`.
bool toolbar_toggle(Ui& row, TextKey text, bool& on, ui::Text hint = {}) {
    const bool clicked = toolbar_button(row, text, on).tooltip(hint).clicked;
    if (clicked) on = !on;
    return clicked;
}

/// A button that an old host cannot serve is greyed, and says why.
bool feature_button_clicked(const ViewerApp& app, Ui& row, ui::Text text, bool selected, ui::Text hint = {}) {
    bool clicked = false;
    row.enabled_if(app.session.extras, [&](Ui& scope) {
        const ui::Response button = toolbar_button(scope, text, selected);
        clicked = button.tooltip(app.session.extras ? hint : TextKey::PeerNeedsUpdate).clicked;
    });
    return clicked;
}

void peer_summary(const ViewerApp& app, Ui& row) {
    const ui::Colour path_colour = app.session.direct ? ui::colours::GREEN : ui::colours::ACCENT;
    ui::status_dot(row, app.peer.connected ? path_colour : ui::colours::AMBER, DOT_RADIUS, DOT_BOX);
    const ui::Response name = ui::label(row, ui::left_to_right(peer_display_name(app.setup.peer_id)), PEER_TEXT);
    if (const auto& fingerprint = app.session.fingerprint) {
        name.tooltip(fmt::format("{}: {}", app.text(TextKey::DeviceFingerprint), ui::left_to_right(*fingerprint)));
    }
    if (app.peer.connected) {
        ui::label(row, app.session.direct ? TextKey::DirectConnection : TextKey::ThroughServer, CONNECTION_TEXT);
    }
}

void send_file_button(ViewerApp& app, Ui& row) {
    if (feature_button_clicked(app, row, TextKey::SendFile, false, TextKey::DragFilesHint)) pick_files_to_send(app);
}

void chat_button(ViewerApp& app, Ui& row) {
    const uint64_t unread = app.feed->lock()->changes;
    std::string text(app.text(TextKey::Chat));
    if (unread != 0) text += fmt::format(" ({})", unread);
    if (feature_button_clicked(app, row, text, app.parts.chat_open || unread != 0)) {
        app.parts.chat_open = !app.parts.chat_open;
    }
}

void quality_choice(ViewerApp& app, Ui& row) {
    const std::array levels{std::string(app.text(TextKey::QualityFast)),
                            std::string(app.text(TextKey::QualityBalanced)),
                            std::string(app.text(TextKey::QualityBest))};
    const size_t current = std::to_underlying(app.controls.viewer_quality);
    const std::string shown = fmt::format("{} - {}", app.text(TextKey::Quality), levels[current]);
    if (const auto chosen = ui::combo(row, "quality", shown, levels, current, toolbar_style())) {
        choose_quality(app, static_cast<QualityLevel>(*chosen));
    }
}

std::string screen_choice_label(Language language, uint8_t index) {
    if (index == ALL_SCREENS) return std::string(ui_text(language, TextKey::AllScreens));
    return fmt::format("{} {}", ui_text(language, TextKey::Screen), index + 1);
}

/// Each screen, and then all of them together.
void screen_choice(ViewerApp& app, Ui& row) {
    const auto [count, current] = app.peer.monitors;
    std::vector<std::string> choices;
    for (uint8_t index = 0; index < count; ++index) choices.push_back(screen_choice_label(row.language(), index));
    choices.push_back(screen_choice_label(row.language(), ALL_SCREENS));
    const auto chosen = ui::combo(row, "screen", screen_choice_label(row.language(), current), choices,
                                  current == ALL_SCREENS ? count : current, toolbar_style());
    if (chosen) choose_screen(app, *chosen == count ? ALL_SCREENS : static_cast<uint8_t>(*chosen));
}

void actions_button(ViewerApp& app, Ui& row) {
    const ui::Response opener = ui::drop_down_button(row, TextKey::Actions, toolbar_style());
    const auto content = [&](Ui& menu) { actions_menu(app, menu); };
    ui::menu(row, "actions", opener, content, ACTIONS_MENU_WIDTH);
}

void record_button(ViewerApp& app, Ui& row) {
    const bool recording = app.recording.recorder != nullptr;
    if (toolbar_button(row, recording ? TextKey::StopRecording : TextKey::Record, recording).clicked) {
        toggle_recording(app);
    }
}

void call_button(ViewerApp& app, Ui& row) {
    const bool calling = app.session.state->voice.lock()->has_value();
    const TextKey progress =
        app.peer.voice_call_state == CallState::Connected ? TextKey::CallConnected : TextKey::CallWaiting;
    const ui::Response button = toolbar_button(row, calling ? TextKey::EndCall : TextKey::VoiceCall, calling);
    if (button.tooltip(calling ? progress : TextKey::VoiceCallHint).clicked) toggle_voice_call(app);
}

void mute_button(const ViewerApp& app, Ui& row) {
    const auto call = app.session.state->voice.lock();
    if (!call->has_value() || !(*call)->microphone_stop) return;
    std::atomic<bool>& mute = *(*call)->mute;
    if (toolbar_button(row, mute ? TextKey::Unmute : TextKey::Mute, mute).clicked) mute = !mute;
}

void stroke_swatches(LegacyDrawing& drawing, Ui& row) {
    for (size_t index = 0; index < STROKE_COLOURS.size(); ++index) {
        const auto colour = static_cast<uint8_t>(index);
        const ui::Response swatch = row.area({SWATCH_SIZE, SWATCH_SIZE}, ui::Sense::Button);
        const ui::Stroke outline{colour == drawing.draw_colour ? 3.0F : 1.0F, ui::colours::WHITE};
        row.painter().frame(swatch.rect, {.fill = STROKE_COLOURS[index], .border = outline, .radius = SWATCH_SIZE / 2});
        if (swatch.clicked) drawing.draw_colour = colour;
    }
}

void legacy_drawing_controls(ViewerApp& app, Ui& row) {
    LegacyDrawing& drawing = app.drawing;
    const auto send = [&](uint8_t kind) { app.send_feature(Draw{.kind = kind}); };

    if (toolbar_toggle(row, TextKey::Draw, drawing.draw_mode, TextKey::DrawHint)) drawing.draw_dragging = false;
    if (drawing.draw_mode && app.peer.peer_draw_colours) {
        stroke_swatches(drawing, row);
        if (toolbar_toggle(row, TextKey::Fade, drawing.draw_fade, TextKey::FadeHint)) {
            send(drawing.draw_fade ? draw_kind::FADE_ON : draw_kind::FADE_OFF);
        }
    }
    if (!drawing.draw_used) return;
    if (app.peer.peer_draw_colours && toolbar_button(row, TextKey::Undo).clicked) send(draw_kind::UNDO);
    if (toolbar_button(row, TextKey::Clear).clicked) {
        send(draw_kind::CLEAR);
        drawing.draw_used = false;
    }
}

void drawing_controls(ViewerApp& app, Ui& row) {
    if (app.peer.peer_annotations) {
        toolbar_toggle(row, TextKey::Draw, app.annot.enabled, TextKey::DrawHint);
    } else {
        legacy_drawing_controls(app, row);
    }
}

void window_controls(WindowParts& parts, Ui& row) {
    platform::Window& window = row.context().window();
    if (toolbar_toggle(row, TextKey::FullScreen, parts.full_screen)) window.set_full_screen(parts.full_screen);
    toolbar_toggle(row, TextKey::HideBar, parts.bar_hidden, TextKey::HideBarHint);
    row.trailing([&](Ui& end) {
        if (ui::button(end, TextKey::Disconnect, DISCONNECT_BUTTON).clicked) window.close();
    });
}

void control_item(ViewerApp& app, Ui& menu, TextKey text, ControlCmd cmd) {
    if (ui::menu_item(menu, text).clicked) app.send_feature(Control{cmd});
}

void protection_items(ViewerApp& app, Ui& menu) {
    control_item(app, menu, TextKey::LockPc, ControlCmd::LockPc);
    ui::separator(menu);
    bool hidden = app.controls.blank_remote;
    if (ui::checkbox(menu, TextKey::HideRemoteScreen, hidden).changed) hide_remote_screen(app, hidden);
    bool blocked = app.controls.input_locked;
    if (ui::checkbox(menu, TextKey::BlockRemoteInput, blocked).tooltip(TextKey::BlockRemoteInputHint).changed) {
        block_remote_input(app, blocked);
    }
}

}  // namespace

void session_toolbar(ViewerApp& app, Ui& ui) {
    ui.row({.wrap = true, .min_height = BUTTON_HEIGHT, .spacing = viewer_style::BAR_SPACING}, [&](Ui& row) {
        peer_summary(app, row);
        if (app.allows(Permission::Files)) send_file_button(app, row);
        if (app.allows(Permission::Chat)) chat_button(app, row);
        if (app.allows(Permission::Input)) toolbar_toggle(row, TextKey::ViewOnly, app.controls.view_only);
        quality_choice(app, row);
        if (app.peer.monitors.count > 1) screen_choice(app, row);
        if (available_actions(app).any()) actions_button(app, row);
        record_button(app, row);
        if (app.peer.peer_voice) {
            call_button(app, row);
            mute_button(app, row);
        }
        if (app.peer.peer_draw && !app.controls.view_only) drawing_controls(app, row);
        window_controls(app.parts, row);
    });
}

void actions_menu(ViewerApp& app, Ui& ui) {
    const AvailableActions available = available_actions(app);
    if (available.input) {
        control_item(app, ui, TextKey::TaskManager, ControlCmd::TaskManager);
        control_item(app, ui, TextKey::WindowsKey, ControlCmd::WindowsKey);
    }
    if (available.protect) protection_items(app, ui);
    if (available.run && ui::menu_item(ui, TextKey::RunCommand).clicked) app.parts.run_dialog_open = true;
    if (available.restart) {
        ui::separator(ui);
        if (ui::menu_item(ui, TextKey::RestartRemotePc).clicked) app.parts.restart_dialog_open = true;
    }
}

}  // namespace tulm
