#include "host/message_loop.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "base/thread.h"
#include "core/data_folder.h"
#include "core/file_receiver.h"
#include "host/blank.h"
#include "host/draw.h"
#include "host/incoming_call.h"
#include "host/input.h"
#include "host/input_desktop.h"
#include "host/script.h"
#include "host/wallpaper.h"
#include "platform/console.h"
#include "platform/injection.h"
#include "platform/process.h"

namespace tulm {
namespace {

constexpr uint16_t KEY_SHIFT = 0x10;
constexpr uint16_t KEY_CONTROL = 0x11;
constexpr uint16_t KEY_ESCAPE = 0x1B;
constexpr uint16_t KEY_LEFT_WINDOWS = 0x5B;

template <typename... Kinds>
bool is_one_of(const SessionMessage& message) {
    return (std::holds_alternative<Kinds>(message) || ...);
}

/// Whatever only undoes something, or only asks, is always allowed.
std::optional<Permission> required_permission(ControlCmd cmd) {
    switch (cmd) {
        case ControlCmd::TaskManager:
        case ControlCmd::WindowsKey: return Permission::Input;
        case ControlCmd::LockPc:
        case ControlCmd::BlankOn:
        case ControlCmd::InputLockOn: return Permission::Lock;
        case ControlCmd::Restart: return Permission::Restart;
        case ControlCmd::CallStart: return Permission::Voice;
        default: return std::nullopt;
    }
}

std::optional<Permission> required_permission(const SessionMessage& message) {
    if (const auto* control = std::get_if<Control>(&message)) return required_permission(control->cmd);
    if (is_one_of<MouseMove, MouseButton, Wheel, Key>(message)) return Permission::Input;
    if (is_one_of<FileStart, FileData, FileEnd>(message)) return Permission::Files;
    if (is_one_of<Clipboard>(message)) return Permission::Clipboard;
    if (is_one_of<Chat>(message)) return Permission::Chat;
    if (is_one_of<Draw, Annot>(message)) return Permission::Drawing;
    if (is_one_of<RunScript, ScriptInput>(message)) return Permission::Scripts;
    if (is_one_of<Voice>(message)) return Permission::Voice;
    return std::nullopt;
}

void restart_pc() {
    print_line("restart requested by the viewer");
    (void)platform::Child::start({.program = platform::tool_path(platform::SystemTool::Shutdown),
                                  .arguments = {"/r", "/t", "5", "/c", std::string(PRODUCT_NAME)}});
}

/// Set while a thread makes the picture for the session; it is cleared before sending, so a later request is answered.
using WallpaperInFlight = std::shared_ptr<std::atomic<bool>>;

void send_wallpaper_thread(const SharedSender& sender, const WallpaperInFlight& in_flight) {
    auto jpeg = wallpaper_thumbnail();
    *in_flight = false;
    if (jpeg) send_message(sender, Wallpaper{std::move(*jpeg)});
}

/// Carries out one session's messages, and owns all that they have started.
class MessageHandler {
public:
    explicit MessageHandler(HostSession& session)
        : session_(session),
          call_(session.sender),
          files_(session.feed, FileReceiver::Folder::SendersChoice),
          scripts_(session.sender) {}

    /// The held keys are about to be released, which must happen where the input goes now.
    ~MessageHandler() { desktop_.follow_input_desktop(); }

    void handle(SessionMessage message) {
        if (files_.handle_file_message(message)) return;
        desktop_.follow_input_desktop();
        // The viewer waits to see what these change, so the capture loop looks soon after them.
        const bool awaits_answer = is_one_of<MouseButton, Wheel, Key>(message);
        std::visit([this](auto& content) { apply(std::move(content)); }, message);
        if (awaits_answer) session_.settings.input.note();
    }

private:
    void apply(Ack) { session_.in_flight.acknowledge(); }
    void apply(SelectMonitor select) { session_.settings.selection = select.index; }
    void apply(Quality quality) { session_.settings.quality = std::min(quality.level, QualityLevel::Best); }

    void apply(MouseMove move) {
        platform::send_pointer_move(
            absolute_pointer_position({move.x, move.y}, shared_rect(), platform::virtual_screen()));
    }
    void apply(MouseButton button) { held_.inject_button(button.button, button.down); }
    void apply(Wheel wheel) { platform::send_wheel(wheel.delta); }
    void apply(Key key) { held_.inject_key(key.vk, key.down); }

    void apply(const Clipboard& clipboard) {
        if (session_.clipboard) apply_remote_clipboard(*session_.clipboard, clipboard.text);
    }
    void apply(Chat chat) { session_.feed->lock()->add_peer_line(std::move(chat.text)); }
    void apply(Draw draw) { apply_draw_stroke(shared_rect(), draw); }
    void apply(Annot annot) { apply_annot_payload(shared_rect(), annot.data); }
    void apply(RunScript script) { scripts_.start_script_worker(std::move(script)); }
    void apply(ScriptInput input) { scripts_.send_script_input(std::move(input)); }
    void apply(Voice voice) { call_.play(voice.data); }

    void apply(Control control) {
        switch (control.cmd) {
            case ControlCmd::TaskManager: return held_.inject_shortcut({KEY_CONTROL, KEY_SHIFT, KEY_ESCAPE});
            case ControlCmd::WindowsKey: return held_.inject_shortcut({KEY_LEFT_WINDOWS});
            case ControlCmd::LockPc: return platform::lock_workstation();
            case ControlCmd::BlankOn: return set_blank_screen(true);
            case ControlCmd::BlankOff: return set_blank_screen(false);
            case ControlCmd::InputLockOn: return set_input_lock(true);
            case ControlCmd::InputLockOff: return set_input_lock(false);
            case ControlCmd::Restart: return restart_pc();
            case ControlCmd::VideoOn: return session_.settings.video.store(true);
            case ControlCmd::RequestKeyFrame: return session_.settings.key_frame_request.store(true);
            case ControlCmd::QueryFeatures: return announce_features();
            case ControlCmd::QueryPermissions: return announce_permissions();
            case ControlCmd::CallStart: return call_.start();
            case ControlCmd::CallStop: return call_.stop();
            case ControlCmd::RequestWallpaper: return send_wallpaper();
            default: return;
        }
    }

    /// The rest is for viewers, or for the handshake.
    void apply(const auto&) {}

    void announce_features() {
        offer(Permission::Drawing, ControlCmd::AcceptsStrokes);
        offer(Permission::Drawing, ControlCmd::ShowsAnnotations);
        offer(Permission::Scripts, ControlCmd::RunsCommands);
        offer(Permission::Scripts, ControlCmd::TakesCommandInput);
    }

    void announce_permissions() {
        send_message(session_.sender, Perms{session_.perms});
        offer(Permission::Voice, ControlCmd::TakesCalls);
    }

    /// Reading and scaling a large picture takes a while, and a viewer that asks again meanwhile gets the one answer
    /// instead of a thread for each time it asks.
    void send_wallpaper() {
        if (wallpaper_in_flight_->exchange(true)) return;
        spawn_detached(std::bind(send_wallpaper_thread, session_.sender, wallpaper_in_flight_));
    }

    void offer(Permission needed, ControlCmd feature) {
        if (session_.perms.allows(needed)) send_message(session_.sender, Control{feature});
    }

    [[nodiscard]] Rect shared_rect() const { return session_.settings.shared_rect.load(); }

    HostSession& session_;
    InputDesktopFollower desktop_;
    IncomingCall call_;
    HeldInput held_;
    FileReceiver files_;
    ScriptWorkers scripts_;
    WallpaperInFlight wallpaper_in_flight_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

bool is_permitted(const SessionMessage& message, PermissionBits perms) {
    const auto needed = required_permission(message);
    return !needed || perms.allows(*needed);
}

void host_session_loop(HostSession& session, SecureReader& reader) {
    MessageHandler handler(session);
    while (true) {
        Result<SessionMessage> message = reader.read_message();
        if (!message) {
            print_line("viewer input ended: {}", message.error());
            break;
        }
        // Asked after the read: the reader may hold many more messages of a viewer that has been disconnected.
        if (session.end.stop_requested()) break;
        if (is_permitted(*message, session.perms)) handler.handle(std::move(*message));
    }
    session.end.request_stop();
}

}  // namespace tulm
