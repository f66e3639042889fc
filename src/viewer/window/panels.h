// The parts of the viewer window. Each draws itself from the state, and hands what the user chose to viewer/actions.h.
#pragma once

#include <optional>

#include "ui/texture.h"
#include "ui/ui.h"
#include "viewer/viewer_app.h"

namespace tulm {

/// The remote picture as it is shown. It outlasts a lost session.
struct RemotePicture {
    /// Copied from the canvas, so that the upload does not hold up the receive loop.
    RgbaFrame pixels;
    std::optional<ui::Texture> remote_texture;
};

void session_toolbar(ViewerApp& app, ui::Ui& ui);
void actions_menu(ViewerApp& app, ui::Ui& ui);

/// Returns the messages for the changes that the user made.
[[nodiscard]] Messages annotation_toolbar(AnnotState& state, ui::Ui& ui);
/// What the viewer itself draws over the picture: the selection, the zoom frame and the text entry.
[[nodiscard]] Messages annotation_overlays(AnnotState& state, ui::Ui& ui, const PictureLayout& layout);

void chat_panel(ViewerApp& app, ui::Ui& ui);

/// The remote screen, with the tab, the chat button and the message lines over it.
void central_panel(ViewerApp& app, RemotePicture& picture, ui::Ui& ui);
void remote_screen_panel(ViewerApp& app, RemotePicture& picture, ui::Ui& ui);

void run_command_window(ViewerApp& app, ui::Ui& ui);
void restart_remote_window(ViewerApp& app, ui::Ui& ui);
void send_file_window(ViewerApp& app, ui::Ui& ui);
void identity_changed_window(ViewerApp& app, ui::Ui& ui);

}  // namespace tulm
