// The agent that the pipe's targets send their requests to: one viewer, whose end reads all that comes, and an
// approval that waits for an answer.
#pragma once

#include <thread>

#include "service/pipe_server.h"
#include "support/connections.h"

namespace tulm::fuzz {

inline constexpr DeviceId AGENT_PC_ID = 123456789;

struct Agent {
    Agent() {
        host->pc_id = AGENT_PC_ID;
        host->sessions.lock()->push_back({share_sender(std::move(channels.host.writer)), {PermissionBits::ALL}});
        host->session_count = 1;
        host->pending_approvals.store({std::make_shared<ApprovalRequest>(7, "987 654 321")});
    }

    ~Agent() {
        channels.streams.host.shutdown();
        channels.streams.viewer.shutdown();
    }

    /// False for a further file once as many are open as a session takes: it would wait for room until it is refused
    /// as busy.
    bool takes_without_waiting(PipeOp op) {
        return op != PipeOp::SendFileStart || ++files_started < MAX_OPEN_TRANSFERS;
    }

    test::ChannelPair channels;
    std::jthread viewer{[this] {
        while (channels.viewer.reader.read_message()) {
        }
    }};
    SharedHost host = std::make_shared<HostState>();
    std::shared_ptr<PipeServer> server = std::make_shared<PipeServer>(host);
    size_t files_started = 0;
};

}  // namespace tulm::fuzz
