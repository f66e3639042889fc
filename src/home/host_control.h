// What the panels do to the host. The window either runs the host itself or shows the service's agent; only here do
// the two differ, so that no panel asks which it is.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/guarded.h"
#include "base/path.h"
#include "host/host_state.h"

namespace tulm {

/// Files that could not be handed to the agent, as lines for the user ("✗ " and why). The agent's feed has no room for
/// them, and an in-process send reports its failures in the feed itself.
using FailedSends = std::shared_ptr<Guarded<std::vector<std::string>>>;

class HostControl {
public:
    virtual ~HostControl() = default;

    virtual void new_temp_password() = 0;
    virtual void disconnect_all() = 0;
    virtual void answer_approval(const ApprovalRequest& request, bool accept) = 0;
    /// To every viewer that may chat.
    virtual void send_chat(std::string_view text) = 0;
    /// To every viewer that may receive files, each on a thread of its own: this returns at once.
    virtual void send_file(const Path& path) = 0;
    /// The settings return whether they were taken; a panel that showed the new state first turns it back if not.
    [[nodiscard]] virtual bool set_ask(bool ask) = 0;
    [[nodiscard]] virtual bool set_auto_update(bool enabled) = 0;
    /// None removes the permanent password.
    [[nodiscard]] virtual Result<> set_permanent_password(const std::optional<std::string>& password) = 0;
};

/// Acts on the host that runs in this process.
[[nodiscard]] std::unique_ptr<HostControl> in_process_control(SharedHost host);
/// Sends each action to the service's agent through the pipe; `mirror` is the copy of its state. A file that cannot be
/// sent adds a line to `failed` and calls `repaint`.
[[nodiscard]] std::unique_ptr<HostControl> service_control(SharedHost mirror, FailedSends failed,
                                                           std::function<void()> repaint);

}  // namespace tulm
