// The host's side of a voice call. The viewer is heard at once, but the microphone stays off until the local user has
// agreed.
#pragma once

#include <memory>
#include <optional>

#include "base/guarded.h"
#include "core/audio.h"
#include "core/secure.h"

namespace tulm {

/// Belongs to the thread that reads the session. A call ends with it.
class IncomingCall {
public:
    using Slot = Guarded<std::optional<VoiceCall>>;

    explicit IncomingCall(SharedSender sender) : sender_(std::move(sender)) {}
    IncomingCall(const IncomingCall&) = delete;
    IncomingCall& operator=(const IncomingCall&) = delete;
    ~IncomingCall() { stop(); }

    /// Asks the local user in the background and tells the viewer the answer. Does nothing during a call, and while
    /// another call's question is still open, the viewer is told no at once.
    void start();
    void stop() { slot_->store(std::nullopt); }
    /// Dropped outside a call.
    void play(ByteView packet);

private:
    SharedSender sender_;
    /// Shared with the thread that asks, whose question may stay open after the session has ended.
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace tulm
