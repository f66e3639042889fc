#include <vector>

#include "viewer/actions.h"
#include "viewer/annot_pointer.h"
#include "viewer/window/panels.h"

namespace tulm {
namespace {

constexpr ui::TextStyle WAITING_TEXT{18, {200, 200, 200}};

bool copy_new_picture(ViewerApp& app, RgbaFrame& copy) {
    const auto canvas = app.session.state->canvas.lock();
    if (canvas->version == app.shown_version || canvas->picture.pixels.empty()) return false;
    app.shown_version = canvas->version;
    copy = canvas->picture;
    return true;
}

void upload(RemotePicture& picture, ui::Context& context) {
    const RgbaFrame& frame = picture.pixels;
    if (picture.remote_texture) {
        picture.remote_texture->update(frame.pixels, frame.size());
    } else {
        picture.remote_texture.emplace(context, frame.pixels, frame.size());
    }
}

std::vector<ui::WindowEvent> panel_events(const ViewerApp& app, const ui::Context& context, const ui::Response& panel) {
    // A press anywhere else in the window ends the text entry too.
    if (app.annot.text_entry) return {context.events().begin(), context.events().end()};
    std::vector<ui::WindowEvent> events = panel.pointer_events();
    if (const auto escape = context.key_press(ui::KeyCode::Escape)) events.emplace_back(*escape);
    return events;
}

}  // namespace

void remote_screen_panel(ViewerApp& app, RemotePicture& picture, ui::Ui& ui) {
    ui::Context& context = ui.context();
    if (copy_new_picture(app, picture.pixels)) {
        record_picture(app, picture.pixels);
        upload(picture, context);
    }
    if (!picture.remote_texture) {
        ui.painter().text(ui.bounds().centre(), ui::anchor::CENTRE, app.text(TextKey::ConnectingToServer), WAITING_TEXT,
                          {.max_width = ui.bounds().width()});
        return;
    }

    const PictureLayout layout = lay_out_picture(ui.bounds(), picture.remote_texture->size(), app.annot.zoom);
    ui.painter().clipped(layout.picture_area).image(*picture.remote_texture, layout.picture_rect);
    const ui::Response panel = ui.interact(ui.bounds(), ui::Sense::Pointer, "remote");
    queue_files_to_send(app, context.dropped_files());
    forward_pointer(app, panel_events(app, context, panel), layout);
    if (app.annot.live) context.repaint_after(LIVE_INTERVAL);
    if (app.peer.peer_annotations) app.send_feature(annotation_overlays(app.annot, ui, layout));
}

}  // namespace tulm
