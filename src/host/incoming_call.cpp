#include "host/incoming_call.h"

#include <atomic>

#include "base/thread.h"
#include "core/data_folder.h"
#include "core/i18n.h"
#include "platform/question_box.h"

namespace tulm {
namespace {

bool user_allows_microphone() {
    if (env_or_empty("OSKATULM_TEST_CALL_ANSWER") == "no") return false;
    return platform::question_box(PRODUCT_NAME, ui_text(load_language(), TextKey::VoiceCallQuestion));
}

/// One question at a time, whichever session asks: otherwise a viewer that starts and stops calls over and over would
/// open a box, and hold a thread, for each.
std::atomic<bool> question_open = false;

void voice_call_prompt_thread(IncomingCall::Slot& slot, const SharedSender& sender) {
    const bool allowed = user_allows_microphone();
    question_open = false;
    ControlCmd answer{};
    {
        const auto call = slot.lock();
        if (!*call) return;
        const bool connected = allowed && start_microphone(**call, sender);
        if (!connected) call->reset();
        answer = connected ? ControlCmd::CallStart : ControlCmd::CallStop;
    }
    // Not under the lock, which the session's thread takes for every voice packet.
    send_message(sender, Control{answer});
}

}  // namespace

void IncomingCall::start() {
    {
        const auto call = slot_->lock();
        if (*call) return;
        if (!question_open.exchange(true)) {
            *call = start_speakers();
            spawn_detached([slot = slot_, sender = sender_] { voice_call_prompt_thread(*slot, sender); });
            return;
        }
    }
    send_message(sender_, Control{ControlCmd::CallStop});
}

void IncomingCall::play(ByteView packet) {
    if (const auto call = slot_->lock(); *call) adpcm_decode_packet(**call, packet);
}

}  // namespace tulm
