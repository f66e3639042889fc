// Sending the Request help form to the server. The request runs on a thread of its own, so the window never waits for
// the server; its outcome lands in the shared result, and the window is asked to show it.
#pragma once

#include <cstdint>
#include <functional>

#include "home/home_app.h"
#include "net/requests.h"
#include "ui/context.h"

namespace tulm {

using HelpSender = std::function<Result<uint32_t>(const HelpRequest&)>;

/// Blocks until the server has answered or the request has given up.
void help_request_worker(const HelpRequest& request, Guarded<HelpResult>& result, const ui::Repaint& repaint,
                         const HelpSender& send = send_help_request);

/// What the Send button does: forgets the last outcome and starts a worker with the form as it stands.
void start_help_request(HelpState& help, DeviceId id, const ui::Repaint& repaint,
                        const HelpSender& send = send_help_request);

/// The error that the server gives when it takes no more requests for now.
inline constexpr std::string_view SERVER_BUSY = "busy";

}  // namespace tulm
