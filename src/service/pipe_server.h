// The agent's end of the pipe. It runs as the system account and takes requests from every signed-in user, so
// whatever changes who may get in, or which code runs, is for administrators only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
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
    /// For the agent to carry a request out. After that the connection is closed unanswered and its place is free, even
    /// while the work itself is held up, as a send to a viewer that has stopped reading is.
    Duration handling = 5s;
    /// For a file to find room on every session; after that it is refused as busy. Within `handling`.
    Duration file_room = 3s;
    /// Requests being carried out, those that their connections gave up on included; one more is closed unanswered.
    /// Each holds its payload, so these are bounded too while a viewer holds them up.
    size_t handlers = 32;
};

struct PipeServer {
    explicit PipeServer(SharedHost agents_host, PipeLimits pipe_limits = {})
        : host(std::move(agents_host)), limits(pipe_limits) {}

    SharedHost host;
    PipeFiles files;
    const PipeLimits limits;
    /// How many connections are being served.
    std::atomic<size_t> connections = 0;
    /// How many requests are being carried out.
    std::atomic<size_t> handlers = 0;
};

/// Performs one request and returns its reply; none means that the connection is closed without one.
[[nodiscard]] std::optional<Bytes> handle_pipe_request(PipeServer& server, PipeOp op, ByteView payload,
                                                       const std::function<bool()>& caller_is_administrator);

/// Reads one request from the connection and writes its reply, if it has one. A request that is too long, cut short by
/// the client or late, gets none, and so does one that is not carried out in time.
Result<> serve_pipe_connection(const std::shared_ptr<PipeServer>& server, platform::PipeConnection& pipe);

/// Serves the pipe for the rest of the process's life, each connection on a thread of its own.
void spawn_pipe_server(SharedHost host, PipeLimits limits = {});

}  // namespace tulm
