#include "viewer/receive_loop.h"

#include <algorithm>
#include <utility>

#include "core/file_receiver.h"
#include "core/wallpaper_store.h"
#include "platform/console.h"
#include "viewer/held_messages.h"
#include "viewer/messages.h"

namespace tulm {
namespace {

void note_announcement(PeerStatus& status, ControlCmd cmd) {
    switch (cmd) {
        case ControlCmd::AcceptsStrokes: status.peer_draw = true; break;
        case ControlCmd::RunsCommands: status.peer_commands = true; break;
        case ControlCmd::TakesCommandInput: status.peer_draw_colours = true; break;
        case ControlCmd::ShowsAnnotations: status.peer_annotations = true; break;
        case ControlCmd::TakesCalls: status.peer_voice = true; break;
        case ControlCmd::CallStart: status.voice_call_state = CallState::Connected; break;
        case ControlCmd::CallStop: status.voice_call_state = CallState::EndedByPeer; break;
        default: break;
    }
}

class MessageHandler {
public:
    MessageHandler(const SharedSender& sender, SessionState& state, const SessionOwner& owner)
        : sender_(sender),
          state_(state),
          owner_(owner),
          files_(owner.feed, FileReceiver::Folder::AlwaysDefault),
          held_(state.trust) {}

    /// False if the connection is gone.
    bool handle(const SessionMessage& message) {
        held_.make_room(message);
        if (!held_.hold(message)) take(message);
        for (const SessionMessage& answered : held_.take_answered()) take(answered);
        owner_.repaint();
        // The host waits for this, so a slow viewer slows the stream down and no pictures pile up.
        const bool is_picture = std::holds_alternative<Tiles>(message) || std::holds_alternative<Video>(message);
        return !is_picture || send_message(sender_, Ack{});
    }

    /// While nothing arrives.
    void look_for_answer() {
        const Messages answered = held_.take_answered();
        for (const SessionMessage& message : answered) take(message);
        if (!answered.empty()) owner_.repaint();
    }

    [[nodiscard]] Instant next_look() const { return held_.next_look(); }

private:
    void take(const SessionMessage& message) {
        if (!files_.handle_file_message(message)) std::visit([this](const auto& each) { apply(each); }, message);
    }

    void apply(const Tiles& picture) {
        const Result<> applied = apply_tiles(*state_.canvas.lock(), picture.width, picture.height, picture.tiles);
        if (!applied) print_error_line("bad image: {}", applied.error());
    }

    void apply(const Video& picture) {
        if (decode_video_frame(decoder_, state_.canvas, picture.width, picture.height, picture.data)) return;
        send_message(sender_, Control{ControlCmd::RequestKeyFrame});
    }

    void apply(const Clipboard& copied) {
        if (const SharedClipboard sync = state_.clipboard.load()) apply_remote_clipboard(*sync, copied.text);
    }

    void apply(const Control& control) {
        if (control.cmd == ControlCmd::CallStop) state_.voice.store(std::nullopt);
        state_.status.update([&](PeerStatus& status) { note_announcement(status, control.cmd); });
    }

    void apply(const Monitors& monitors) {
        const RemoteMonitors known{.count = std::max<uint8_t>(monitors.count, 1), .current = monitors.current};
        state_.status.update([&](PeerStatus& status) { status.monitors = known; });
    }

    void apply(const Perms& perms) {
        state_.status.update([&](PeerStatus& status) { status.perms = perms.bits; });
    }

    void apply(const Voice& packet) {
        if (const auto call = state_.voice.lock(); call->has_value()) adpcm_decode_packet(**call, packet.data);
    }

    void apply(const Chat& line) { owner_.feed->lock()->add_peer_line(line.text); }
    void apply(const ScriptOutput& output) { state_.script_output.lock()->apply(output); }
    void apply(const Wallpaper& wallpaper) { store_wallpaper(owner_.peer_id, wallpaper.jpeg); }
    /// The rest means nothing to a viewer.
    void apply(const auto&) {}

    const SharedSender& sender_;
    SessionState& state_;
    const SessionOwner& owner_;
    FileReceiver files_;
    HeldMessages held_;
    DecoderSlot decoder_;
};

void read_until_closed(SecureReader& reader, MessageHandler handler) {
    while (true) {
        const auto message = reader.read_message(handler.next_look());
        if (failed_with(message, ErrorKind::TimedOut)) {
            handler.look_for_answer();
        } else if (!message || !handler.handle(*message)) {
            return;
        }
    }
}

}  // namespace

void viewer_receive_loop(SecureReader& reader, const SharedSender& sender, SessionState& state,
                         const SessionOwner& owner) {
    read_until_closed(reader, MessageHandler(sender, state, owner));
    state.status.update([](PeerStatus& status) { status.connected = false; });
    owner.repaint();
}

}  // namespace tulm
