// Waiting for a PC that the viewer's user has restarted, and connecting to it again.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "base/channel.h"
#include "viewer/connect.h"

namespace tulm {

struct ReconnectTimes {
    /// A session that is lost within this time after a restart was asked for is expected back.
    Duration restart_window = 300s;
    /// The PC needs a while to go down, and must not be reached again before it has.
    Duration first_wait = 15s;
    Duration retry_wait = 5s;
    /// No attempt is started once one has failed this long after the loss.
    Duration give_up_after = 300s;
};

[[nodiscard]] bool should_reconnect(std::optional<Instant> restart_requested_at, Instant now,
                                    const ReconnectTimes& times = {});

/// One whole connection attempt. It is called on another thread, which may outlive the window.
using Connector = std::function<Result<ViewerSession>()>;

/// A running series of attempts. Destroying it ends the series, without waiting for an attempt that is under way.
class Reconnection {
public:
    Reconnection(Connector connect, const ReconnectTimes& times);
    Reconnection(const Reconnection&) = delete;
    Reconnection& operator=(const Reconnection&) = delete;
    ~Reconnection() { stop_.request_stop(); }

    /// The new session or the error of the last attempt, once there is one.
    [[nodiscard]] std::optional<Result<ViewerSession>> take_result() { return result_->try_receive(); }

private:
    std::shared_ptr<Channel<Result<ViewerSession>>> result_ = std::make_shared<Channel<Result<ViewerSession>>>();
    std::stop_source stop_;
};

}  // namespace tulm
