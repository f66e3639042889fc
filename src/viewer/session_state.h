// What the thread that reads a session writes down for the window.
#pragma once

#include <optional>

#include "base/guarded.h"
#include "core/audio.h"
#include "core/clipboard_sync.h"
#include "core/permissions.h"
#include "media/canvas.h"
#include "viewer/remote_command.h"

namespace tulm {

struct RemoteMonitors {
    uint8_t count = 1;
    /// An index, or `ALL_SCREENS`.
    uint8_t current = 0;
};

enum class CallState : uint8_t { None, Connected, EndedByPeer };

/// What the host has said about itself.
struct PeerStatus {
    bool connected = true;
    PermissionBits perms;
    RemoteMonitors monitors;
    CallState voice_call_state = CallState::None;

    /// It takes `Draw` strokes.
    bool peer_draw = false;
    bool peer_commands = false;
    /// It takes coloured strokes, and input for a running command.
    bool peer_draw_colours = false;
    bool peer_annotations = false;
    bool peer_voice = false;
};

/// Whether the user takes the host for the PC that it claims to be. Until then it may neither leave files or its
/// wallpaper on this PC nor chat: what it sends of those waits, and is dropped if the user refuses it.
enum class PeerTrust : uint8_t { Undecided, Trusted, Refused };

/// No two of these locks are ever held at once.
struct SessionState {
    Watched<PeerStatus> status;
    Watched<PeerTrust> trust;
    Guarded<FrameCanvas> canvas;
    Guarded<ScriptOutputBuffer> script_output;
    Guarded<std::optional<VoiceCall>> voice;
    /// Null unless the clipboard is shared with this host.
    Guarded<SharedClipboard> clipboard;
};

}  // namespace tulm
