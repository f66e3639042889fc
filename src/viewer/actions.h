// What the viewer's buttons, menus and dialogs do.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "viewer/viewer_app.h"

namespace tulm {

/// Which entries the Actions menu has.
struct AvailableActions {
    bool input = false;
    bool protect = false;
    bool run = false;
    bool restart = false;

    [[nodiscard]] bool any() const { return input || protect || run || restart; }
};
[[nodiscard]] AvailableActions available_actions(const ViewerApp& app);

void hide_remote_screen(ViewerApp& app, bool on);
void block_remote_input(ViewerApp& app, bool on);
/// From now on a lost session is expected back.
void restart_remote_pc(ViewerApp& app);
void choose_quality(ViewerApp& app, QualityLevel level);
void choose_screen(ViewerApp& app, uint8_t index);

/// Sends what is in the chat's input field, unless that is blank.
void send_chat_line(ViewerApp& app);

/// Blocks until the user has closed the system's file dialog.
void pick_files_to_send(ViewerApp& app);
void queue_files_to_send(ViewerApp& app, std::span<const Path> paths);
void send_queued_files(ViewerApp& app, Destination destination);
/// The last choice first.
[[nodiscard]] std::array<Destination, 3> destination_choices(Destination last);
/// The first few names, and how many more there are.
[[nodiscard]] std::string file_list_line(std::span<const Path> paths);
[[nodiscard]] std::string received_file_line(Language language, const Path& path);

void toggle_voice_call(ViewerApp& app);

void toggle_recording(ViewerApp& app);
/// Hands a new picture to the recorder, if there is one and a frame is due.
void record_picture(ViewerApp& app, const RgbaFrame& picture);

void run_command(ViewerApp& app);
void stop_running_command(ViewerApp& app);
void send_command_input(ViewerApp& app);
/// A command that still runs is stopped.
void close_run_dialog(ViewerApp& app);

/// Whether the pointer acts on the remote PC at all just now.
[[nodiscard]] bool forwards_pointer(const ViewerApp& app);
/// Gives one frame's events to the drawing tool in use, and what that leaves to the remote mouse.
void forward_pointer(ViewerApp& app, std::span<const platform::WindowEvent> events, const PictureLayout& layout);

/// A nine-digit ID in groups; anything else as it is.
[[nodiscard]] std::string peer_display_name(std::string_view peer_id);

}  // namespace tulm
