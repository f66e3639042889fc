#include "home/help_request.h"

#include "base/thread.h"

namespace tulm {

void help_request_worker(const HelpRequest& request, Guarded<HelpResult>& result, const ui::Repaint& repaint,
                         const HelpSender& send) {
    const Result<uint32_t> number = send(request);
    result.store(number ? HelpResult{.kind = HelpResult::Kind::Number, .number = *number}
                        : HelpResult{.kind = HelpResult::Kind::Failed, .error = number.error().message()});
    repaint();
}

void start_help_request(HelpState& help, DeviceId id, const ui::Repaint& repaint, const HelpSender& send) {
    help.sending = true;
    help.result->store({});
    HelpRequest request{.id = id, .name = help.name, .contact = help.contact, .problem = help.problem};
    spawn_detached([request = std::move(request), result = help.result, repaint, send] {
        help_request_worker(request, *result, repaint, send);
    });
}

}  // namespace tulm
