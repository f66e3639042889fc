#include "viewer/viewer_app.h"

#include <utility>

#include "core/known_devices.h"
#include "platform/system.h"
#include "viewer/actions.h"
#include "viewer/annot_pointer.h"

namespace tulm {
namespace {

constexpr Duration NOTICE_TIME = 6s;
/// The notice about an old host appears while the user is still finding their way, so it stays longer.
constexpr Duration OLD_HOST_EXTRA_TIME = 20s;
constexpr Duration CLOSE_DELAY = 3s;
/// How long a closed window waits for its last messages to reach the host.
constexpr Duration FAREWELL_LIMIT = 2s;

SessionOwner session_owner(const ViewerApp& app) {
    return {.peer_id = app.setup.peer_id, .feed = app.feed, .repaint = app.setup.repaint};
}

/// A PC that used to prove an identity and now proves none has changed too.
void remember_peer_identity(ViewerApp& app) {
    const KnownDeviceCheck check = check_known_device(app.setup.peer_id, app.session.fingerprint.value_or(""));
    if (check.verdict == KnownDeviceCheck::Verdict::Changed) {
        app.identity_warning = check.stored_fingerprint;
    } else {
        trust_peer_identity(app);
    }
}

void adopt_session(ViewerApp& app) {
    app.outbox.set_sender(app.session.sender);
    app.shown_version = 0;
    remember_peer_identity(app);
}

void resume_with(ViewerApp& app, ViewerSession session) {
    close_session(app.session);
    app.session = start_session_threads(std::move(session), session_owner(app));
    adopt_session(app);
    // The restarted host has neither, and starts out with the balanced quality.
    app.controls.blank_remote = app.controls.input_locked = false;
    if (app.controls.viewer_quality != QualityLevel::Balanced) app.send_feature(Quality{app.controls.viewer_quality});
}

void take_reconnection_result(ViewerApp& app) {
    if (!app.life.reconnection) return;
    auto result = app.life.reconnection->take_result();
    if (!result) return;
    app.life.reconnection.reset();
    app.life.restart_requested_at.reset();
    if (*result) {
        resume_with(app, std::move(**result));
    } else {
        app.life.ended_at = app.now;
    }
}

void notice_lost_session(ViewerApp& app) {
    SessionLife& life = app.life;
    if (app.peer.connected || life.ended_at || life.reconnection) return;
    if (should_reconnect(life.restart_requested_at, app.now, app.setup.reconnect_times)) {
        life.reconnection.emplace(app.setup.connect_again, app.setup.reconnect_times);
    } else {
        life.ended_at = app.now;
    }
}

/// The newest of each, a failure last so that it outlasts a success: the chat that lists them all may be closed.
void announce_files(ViewerApp& app) {
    const auto feed = app.feed->lock();
    if (feed->events_added > app.files.files_seen) {
        app.files.files_seen = feed->events_added;
        app.notify(Notice::Tone::Success, received_file_line(app.setup.language, feed->events.back()));
    }
    if (feed->failures_added > app.files.failures_seen) {
        app.files.failures_seen = feed->failures_added;
        app.notify(Notice::Tone::Error, feed->failures.back());
    }
}

void announce_ended_call(ViewerApp& app) {
    const bool ended = app.session.state->status.update([](PeerStatus& status) {
        if (status.voice_call_state != CallState::EndedByPeer) return false;
        status.voice_call_state = CallState::None;
        return true;
    });
    if (ended) app.notify(Notice::Tone::Hint, std::string(app.text(TextKey::CallDeclined)));
}

}  // namespace

ViewerApp::ViewerApp(ViewerSession first_session, ViewerSetup window_setup, Instant now)
    : setup(std::move(window_setup)),
      now(now),
      session(start_session_threads(std::move(first_session), session_owner(*this))) {
    annot.enabled = platform::env_var_is_set("OSKATULM_TEST_DRAWBAR");
    parts.chat_open = platform::env_var_is_set("OSKATULM_SHOW_CHAT");
    recording.last_recording_frame = now;
    adopt_session(*this);
    if (!session.extras) {
        notify(Notice::Tone::Hint, std::string(text(TextKey::PeerNeedsUpdate)));
        notice->shown_until += OLD_HOST_EXTRA_TIME;
    }
}

void ViewerApp::send_feature(Messages messages) {
    if (session.extras) outbox.post(std::move(messages));
}

void ViewerApp::notify(Notice::Tone tone, std::string message) {
    notice = Notice{.text = std::move(message), .tone = tone, .shown_until = now + NOTICE_TIME};
}

void advance_viewer(ViewerApp& app, Instant now) {
    app.now = now;
    take_reconnection_result(app);
    announce_ended_call(app);
    app.peer = app.session.state->status.load();
    notice_lost_session(app);
    announce_files(app);

    if (!app.parts.chat_open) app.chat_input.focused = false;
    if (!app.allows(Permission::Input)) app.controls.view_only = true;
    if (!app.peer.peer_annotations) app.annot.zoom.reset();
    expire_annotations(app.annot, now);
    if (app.notice && now >= app.notice->shown_until) app.notice.reset();

    const Recorder* recorder = app.recording.recorder.get();
    if (recorder && (recorder->has_ended() || should_close(app))) toggle_recording(app);
}

bool should_close(const ViewerApp& app) {
    return app.life.ended_at && app.now - *app.life.ended_at >= CLOSE_DELAY;
}

Capture wanted_capture(const ViewerApp& app, bool window_has_focus) {
    const bool keys_needed_here = app.chat_input.focused || app.parts.restart_dialog_open ||
                                  app.parts.run_dialog_open || app.annot.text_entry || app.identity_warning;
    if (!window_has_focus || keys_needed_here || app.controls.view_only || !app.peer.connected) return Capture::Off;
    return escape_ends_zoom(app.annot) ? Capture::AllButEscape : Capture::AllKeys;
}

void trust_peer_identity(ViewerApp& app) {
    if (app.session.fingerprint) remember_device(app.setup.peer_id, *app.session.fingerprint);
    app.identity_warning.reset();
    trust_host(app.session);
}

void viewer_on_exit(ViewerApp& app) {
    // Closed while the warning was shown: nothing that the host sent is kept, and it is dropped at once.
    refuse_host(app.session);
    app.keys.set_key_capture(Capture::Off);
    app.recording.recorder.reset();
    if (app.controls.blank_remote) hide_remote_screen(app, false);
    if (app.controls.input_locked) block_remote_input(app, false);

    const Instant deadline = Clock::now() + FAREWELL_LIMIT;
    app.outbox.flush(deadline);
    finish_session(app.session, deadline);
    close_session(app.session);
}

}  // namespace tulm
