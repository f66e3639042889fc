#include "host/incoming_call.h"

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

void voice_call_prompt_thread(IncomingCall::Slot& slot, const SharedSender& sender) {
    const bool allowed = user_allows_microphone();
    const auto call = slot.lock();
    if (!*call) return;
    const bool connected = allowed && start_microphone(**call, sender);
    if (!connected) call->reset();
    send_message(sender, Control{connected ? ControlCmd::CallStart : ControlCmd::CallStop});
}

}  // namespace

void IncomingCall::start() {
    const auto call = slot_->lock();
    if (*call) return;
    *call = start_speakers();
    spawn_detached([slot = slot_, sender = sender_] { voice_call_prompt_thread(*slot, sender); });
}

void IncomingCall::play(ByteView packet) {
    if (const auto call = slot_->lock(); *call) adpcm_decode_packet(**call, packet);
}

}  // namespace tulm
