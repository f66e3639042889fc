#include "viewer/actions.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "core/display_id.h"
#include "core/file_sender.h"
#include "core/user_folders.h"
#include "platform/file_dialog.h"
#include "ui/text_layout.h"
#include "viewer/annot_pointer.h"

namespace tulm {
namespace {

constexpr size_t LISTED_FILES = 3;
constexpr std::string_view NAME_SEPARATOR = "، ";

std::string file_name(const Path& path) {
    return path_text(path.filename());
}

void stop_and_show_recording(ViewerApp& app, Recorder& recorder) {
    const Result<SavedRecording> saved = recorder.stop_recording();
    if (!saved) return app.notify(Notice::Tone::Error, saved.error().full_text());
    const std::string where =
        fmt::format("{} {}", app.text(TextKey::SavedIn), ui::left_to_right(path_text(saved->path)));
    if (saved->full) {
        app.notify(Notice::Tone::Hint, fmt::format("{}\n{}", app.text(TextKey::RecordingFull), where));
    } else {
        app.notify(Notice::Tone::Success, where);
    }
    show_in_explorer(saved->path);
}

Handled offer_to_drawing(ViewerApp& app, const platform::WindowEvent& event, const PictureLayout& layout) {
    if (app.annot.enabled && app.peer.peer_annotations) return route_annotation(app.annot, event, layout, app.now);
    if (!app.drawing.draw_mode) return std::nullopt;
    return route_legacy_drawing(app.drawing, app.pointer, event, layout, app.peer.peer_draw_colours);
}

}  // namespace

AvailableActions available_actions(const ViewerApp& app) {
    return {.input = app.allows(Permission::Input),
            .protect = app.allows(Permission::Lock),
            .run = app.peer.peer_commands && !app.controls.view_only,
            .restart = app.allows(Permission::Restart)};
}

void hide_remote_screen(ViewerApp& app, bool on) {
    app.controls.blank_remote = on;
    app.send_feature(Control{on ? ControlCmd::BlankOn : ControlCmd::BlankOff});
}

void block_remote_input(ViewerApp& app, bool on) {
    app.controls.input_locked = on;
    app.send_feature(Control{on ? ControlCmd::InputLockOn : ControlCmd::InputLockOff});
}

void restart_remote_pc(ViewerApp& app) {
    app.send_feature(Control{ControlCmd::Restart});
    app.life.restart_requested_at = app.now;
}

void choose_quality(ViewerApp& app, QualityLevel level) {
    app.controls.viewer_quality = level;
    app.send_feature(Quality{level});
}

void choose_screen(ViewerApp& app, uint8_t index) {
    app.session.state->status.update([&](PeerStatus& status) { status.monitors.current = index; });
    app.send_feature(SelectMonitor{index});
}

void send_chat_line(ViewerApp& app) {
    const std::string line(trim(app.chat_input.text));
    if (line.empty()) return;
    app.chat_input.text.clear();
    app.send_feature(Chat{line});
    app.feed->lock()->add_own_line(line);
}

void pick_files_to_send(ViewerApp& app) {
    // The dialog is a window of this process too, and needs the keys.
    app.keys.set_key_capture(Capture::Off);
    const std::vector<Path> paths = platform::pick_files(app.text(TextKey::SendFile));
    queue_files_to_send(app, paths);
}

void queue_files_to_send(ViewerApp& app, std::span<const Path> paths) {
    if (paths.empty() || !app.allows(Permission::Files)) return;
    if (!app.session.extras) return app.notify(Notice::Tone::Hint, std::string(app.text(TextKey::PeerNeedsUpdate)));
    app.files.files_to_send.insert(app.files.files_to_send.end(), paths.begin(), paths.end());
}

void send_queued_files(ViewerApp& app, Destination destination) {
    app.files.last_destination = destination;
    for (Path& path : std::exchange(app.files.files_to_send, {})) {
        start_file_send(
            {.path = std::move(path), .sender = app.session.sender, .feed = app.feed, .destination = destination});
    }
}

std::array<Destination, 3> destination_choices(Destination last) {
    std::array choices{Destination::Desktop, Destination::Documents, Destination::Downloads};
    std::ranges::stable_partition(choices, [last](Destination each) { return each == last; });
    return choices;
}

std::string file_list_line(std::span<const Path> paths) {
    std::vector<std::string> names;
    for (const Path& path : paths.first(std::min(paths.size(), LISTED_FILES))) names.push_back(file_name(path));
    const std::string line = join(names, NAME_SEPARATOR);
    return paths.size() > names.size() ? fmt::format("{} (+{})", line, paths.size() - names.size()) : line;
}

std::string received_file_line(Language language, const Path& path) {
    return fmt::format("{} {}", ui_text(language, TextKey::FileReceived), file_name(path));
}

void toggle_voice_call(ViewerApp& app) {
    SessionState& state = *app.session.state;
    if (state.voice.exchange(std::nullopt)) return app.send_feature(Control{ControlCmd::CallStop});

    VoiceCall call = start_speakers();
    const bool has_microphone = start_microphone(call, app.session.sender);
    state.voice.store(std::move(call));
    state.status.update([](PeerStatus& status) { status.voice_call_state = CallState::None; });
    app.send_feature(Control{ControlCmd::CallStart});
    if (!has_microphone) app.notify(Notice::Tone::Hint, std::string(app.text(TextKey::NoMicrophone)));
}

void toggle_recording(ViewerApp& app) {
    if (const auto running = std::move(app.recording.recorder)) return stop_and_show_recording(app, *running);
    auto started = start_recording();
    if (!started) return app.notify(Notice::Tone::Error, started.error().full_text());
    app.recording.recorder = std::move(*started);
}

void record_picture(ViewerApp& app, const RgbaFrame& picture) {
    RecordingState& recording = app.recording;
    if (!recording.recorder || app.now - recording.last_recording_frame < RECORDING_INTERVAL) return;
    recording.last_recording_frame = app.now;
    recording.recorder->add_frame(picture);
}

void run_command(ViewerApp& app) {
    const RunScript order = start_command(app.command, *app.session.state->script_output.lock());
    app.send_feature(order);
}

void stop_running_command(ViewerApp& app) {
    const auto output = app.session.state->script_output.lock();
    if (output->script_running()) app.send_feature(stop_command(*output));
}

void send_command_input(ViewerApp& app) {
    const ScriptInput line = submit_command_input(app.command, *app.session.state->script_output.lock());
    app.send_feature(line);
}

void close_run_dialog(ViewerApp& app) {
    app.parts.run_dialog_open = false;
    stop_running_command(app);
}

bool forwards_pointer(const ViewerApp& app) {
    return app.peer.connected && !app.controls.view_only && !app.parts.run_dialog_open;
}

void forward_pointer(ViewerApp& app, std::span<const platform::WindowEvent> events, const PictureLayout& layout) {
    if (!forwards_pointer(app)) return;
    Messages messages;
    for (const platform::WindowEvent& event : events) {
        const Handled drawn = offer_to_drawing(app, event, layout);
        append(messages, drawn ? *drawn : route_pointer(app.pointer, event, layout));
    }
    append(messages, send_live_item(app.annot, app.now));
    app.outbox.post(std::move(messages));
}

std::string peer_display_name(std::string_view peer_id) {
    return display_id(peer_id);
}

}  // namespace tulm
