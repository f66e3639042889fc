// The agent's end of the pipe. It runs as the system account and takes requests from every signed-in user, so
// whatever changes who may get in, or which code runs, is for administrators only.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "host/host_state.h"
#include "service/pipe_files.h"
#include "service/pipe_protocol.h"

namespace tulm {

/// What one signed-in user can hold of the agent's pipe, so that no one can use up its threads.
struct PipeLimits {
    /// Connections served at once; one more is closed unanswered. The home window opens one for each action and each
    /// file that it sends, and at most `MAX_OPEN_TRANSFERS` files are under way.
    size_t connections = 16;
    /// For a whole request to arrive, and again for its reply to be taken. A request is written in one go.
    Duration request = 5s;
};

struct PipeServer {
    explicit PipeServer(SharedHost agents_host, PipeLimits pipe_limits = {})
        : host(std::move(agents_host)), limits(pipe_limits) {}

    SharedHost host;
    PipeFiles files;
    const PipeLimits limits;
    /// How many connections are being served.
    std::atomic<size_t> connections = 0;
};

/// Performs one request and returns its reply; none means that the connection is closed without one.
[[nodiscard]] std::optional<Bytes> handle_pipe_request(PipeServer& server, PipeOp op, ByteView payload,
                                                       const std::function<bool()>& caller_is_administrator);

/// Reads one request from the connection and writes its reply, if it has one. A request that is too long, cut short by
/// the client or late, gets none.
Result<> serve_pipe_connection(PipeServer& server, platform::PipeConnection& pipe);

/// Serves the pipe for the rest of the process's life, each connection on a thread of its own.
void spawn_pipe_server(SharedHost host, PipeLimits limits = {});

}  // namespace tulm
