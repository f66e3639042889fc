// The one thread that reads a viewer's session.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/feed.h"
#include "core/secure.h"
#include "viewer/session_state.h"

namespace tulm {

/// What a viewer window lends to each of its sessions.
struct SessionOwner {
    /// The ID or address as it was typed.
    std::string peer_id;
    SharedFeed feed;
    /// Called from the session's threads, also after the window has gone.
    std::function<void()> repaint;
};

/// Applies every message to `state` and the feed, and acknowledges every picture, until the connection ends.
void viewer_receive_loop(SecureReader& reader, const SharedSender& sender, SessionState& state,
                         const SessionOwner& owner);

}  // namespace tulm
