// Acting on what a viewer sends, as far as its permissions go.
#pragma once

#include <stop_token>

#include "core/clipboard_sync.h"
#include "core/feed.h"
#include "core/permissions.h"
#include "core/secure.h"
#include "host/capture_settings.h"

namespace tulm {

/// What the threads of one session share.
struct HostSession {
    SharedSender sender;
    /// Fixed at admission.
    PermissionBits perms;
    SharedFeed feed;
    /// Null if the session does not share the clipboard.
    SharedClipboard clipboard;
    CaptureSettings settings;
    PicturesInFlight in_flight;
    /// Whichever thread finds that the session is over says so here.
    std::stop_source end;
};

[[nodiscard]] bool is_permitted(const SessionMessage& message, PermissionBits perms);

/// Runs until a read fails or the session ends, and then ends the session itself. It leaves no key held down, no
/// command running and no call open.
void host_session_loop(HostSession& session, SecureReader& reader);

}  // namespace tulm
