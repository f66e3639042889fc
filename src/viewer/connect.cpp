#include "viewer/connect.h"

#include "core/handshake.h"
#include "core/identity.h"
#include "net/reach.h"

namespace tulm {

Result<ViewerSession> connect_viewer_session(std::string_view target, std::string_view password) {
    ReachResult reached = TRY(reach_pc(target));
    ViewerHandshake handshake = TRY(viewer_handshake(reached.stream, password, own_device_name()));
    return ViewerSession{
        .channel = std::move(handshake.channel),
        .fingerprint = std::move(handshake.fingerprint),
        .extras = handshake.extras,
        .socket = std::move(reached.stream),
        .direct = reached.direct,
    };
}

std::string own_device_name() {
    const auto identity = load_identity();
    return identity ? format_device_id(identity->id) : "?";
}

}  // namespace tulm
