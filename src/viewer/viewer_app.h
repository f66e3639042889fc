// The state of the viewer window, and the life of its session from the first frame to the last. Nothing here draws.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "core/i18n.h"
#include "viewer/annot_tools.h"
#include "viewer/keyhook.h"
#include "viewer/outbox.h"
#include "viewer/pointer.h"
#include "viewer/reconnect.h"
#include "viewer/recording.h"
#include "viewer/remote_command.h"
#include "viewer/session.h"

namespace tulm {

/// The one passing message at the bottom of the window.
struct Notice {
    enum class Tone { Hint, Success, Error };

    std::string text;
    Tone tone = Tone::Hint;
    Instant shown_until;
};

/// What the user has chosen about the remote PC.
struct RemoteControls {
    bool view_only = false;
    bool blank_remote = false;
    bool input_locked = false;
    QualityLevel viewer_quality = QualityLevel::Balanced;
};

/// Which parts of the window are shown.
struct WindowParts {
    bool bar_hidden = false;
    bool full_screen = false;
    bool chat_open = false;
    bool run_dialog_open = false;
    bool restart_dialog_open = false;
};

struct ChatInput {
    std::string text;
    bool focused = false;
};

struct FileQueue {
    /// They wait for the user to choose their destination.
    std::vector<Path> files_to_send;
    Destination last_destination = Destination::Downloads;
    /// How many of the received files have been announced.
    uint64_t files_seen = 0;
    /// And how many of the failed transfers.
    uint64_t failures_seen = 0;
};

struct RecordingState {
    /// Null while nothing is recorded.
    std::unique_ptr<Recorder> recorder;
    Instant last_recording_frame;
};

/// A session is live, then perhaps waited for, and at last ended.
struct SessionLife {
    std::optional<Instant> restart_requested_at;
    std::optional<Reconnection> reconnection;
    /// Since when the session is over for good.
    std::optional<Instant> ended_at;
};

struct ViewerSetup {
    std::string peer_id;
    Language language = Language::English;
    std::function<void()> repaint;
    /// Connects to the same PC with the same password.
    Connector connect_again;
    ReconnectTimes reconnect_times;
};

/// Belongs to the window's thread.
struct ViewerApp {
    ViewerApp(ViewerSession first_session, ViewerSetup window_setup, Instant now);
    ~ViewerApp() { close_session(session); }

    const ViewerSetup setup;
    /// When the current frame began.
    Instant now;

    /// Kept across reconnections.
    const SharedFeed feed = make_feed();
    SessionHandle session;
    /// The session's status as of the start of the frame.
    PeerStatus peer;
    SessionLife life;
    /// The fingerprint that this PC had last time, until the user has decided to trust its new one.
    std::optional<std::string> identity_warning;
    /// The version of the canvas that the window shows.
    uint64_t shown_version = 0;

    Outbox outbox;
    KeyCapture keys{outbox};
    PointerState pointer;
    LegacyDrawing drawing;
    AnnotState annot;

    RemoteControls controls;
    WindowParts parts;
    ChatInput chat_input;
    CommandForm command;
    FileQueue files;
    RecordingState recording;
    std::optional<Notice> notice;

    [[nodiscard]] std::string_view text(TextKey key) const { return ui_text(setup.language, key); }
    [[nodiscard]] bool allows(Permission permission) const { return peer.perms.allows(permission); }

    /// For the newer messages, which a host without `extras` is not sent.
    void send_feature(Messages messages);
    void send_feature(SessionMessage message) { send_feature(Messages{std::move(message)}); }
    /// Replaces the notice.
    void notify(Notice::Tone tone, std::string message);
};

/// Starts a frame: takes in what the session's threads have done, and what follows from the time.
void advance_viewer(ViewerApp& app, Instant now);
/// The session has ended, and the window has said so for long enough.
[[nodiscard]] bool should_close(const ViewerApp& app);
[[nodiscard]] Capture wanted_capture(const ViewerApp& app, bool window_has_focus);

/// Answers the identity warning: the new fingerprint is the known one from now on.
void trust_peer_identity(ViewerApp& app);

/// Leaves the remote PC usable, finishes a recording, and ends the session.
void viewer_on_exit(ViewerApp& app);

}  // namespace tulm
