#include "viewer/window/session_window.h"

#include "ui/containers.h"
#include "viewer/window/style.h"

namespace tulm {
namespace {

/// Notices run out, sessions close and drawings fade without any event.
constexpr Duration IDLE_REPAINT = 250ms;

constexpr float BAR_HEIGHT = 50;
constexpr float DRAWBAR_HEIGHT = 40;
constexpr float CHAT_WIDTH = 300;
constexpr ui::FrameStyle BAR_FRAME{.fill = viewer_style::BAR, .padding = {12, 8}};
constexpr ui::FrameStyle DRAWBAR_FRAME{.fill = {28, 40, 70}, .padding = {12, 6}};
constexpr ui::FrameStyle CHAT_FRAME{.fill = ui::colours::WHITE, .padding = {12, 12}};
constexpr ui::FrameStyle CENTRAL_FRAME{.fill = {12, 16, 26}};

}  // namespace

void SessionWindow::update(ui::Ui& ui) {
    ui::Context& context = ui.context();
    advance_viewer(app_, context.now());
    for (const ui::WindowEvent& event : context.events()) {
        if (const auto* key = std::get_if<ui::KeyChanged>(&event)) app_.keys.forward_missed_key(*key, app_.now);
    }

    draw_panels(ui);
    draw_dialogs(ui);

    // Last, so that a field or a dialog that this frame has opened gets the very next key.
    const Capture capture = wanted_capture(app_, context.window().has_focus());
    app_.keys.set_key_capture(capture);
    if (capture != Capture::Off) context.claim_keyboard();

    if (should_close(app_)) context.window().close();
    context.repaint_after(IDLE_REPAINT);
}

void SessionWindow::draw_panels(ui::Ui& ui) {
    if (!app_.parts.bar_hidden) {
        ui::bar_panel(ui, ui::Edge::Top, BAR_FRAME, BAR_HEIGHT, [&](ui::Ui& bar) { session_toolbar(app_, bar); });
    }
    if (!app_.parts.bar_hidden && app_.annot.enabled && app_.peer.peer_annotations) {
        ui::bar_panel(ui, ui::Edge::Top, DRAWBAR_FRAME, DRAWBAR_HEIGHT,
                      [&](ui::Ui& bar) { app_.send_feature(annotation_toolbar(app_.annot, bar)); });
    }
    if (app_.parts.chat_open) {
        ui::side_panel(ui, ui::Edge::Trailing, CHAT_FRAME, CHAT_WIDTH, [&](ui::Ui& side) { chat_panel(app_, side); });
    }
    ui::central_panel(ui, CENTRAL_FRAME, [&](ui::Ui& centre) { central_panel(app_, picture_, centre); });
}

void SessionWindow::draw_dialogs(ui::Ui& ui) {
    if (app_.parts.run_dialog_open) run_command_window(app_, ui);
    if (app_.parts.restart_dialog_open) restart_remote_window(app_, ui);
    if (!app_.files.files_to_send.empty()) send_file_window(app_, ui);
    // Over all others: nothing may be done to a PC that is not trusted yet.
    if (app_.identity_warning) identity_changed_window(app_, ui);
}

}  // namespace tulm
