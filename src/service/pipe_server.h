// The agent's end of the pipe. It runs as the system account and takes requests from every signed-in user, so
// whatever changes who may get in, or which code runs, is for administrators only.
#pragma once

#include <functional>
#include <optional>

#include "host/host_state.h"
#include "service/pipe_files.h"
#include "service/pipe_protocol.h"

namespace tulm {

struct PipeServer {
    explicit PipeServer(SharedHost agents_host) : host(std::move(agents_host)) {}

    SharedHost host;
    PipeFiles files;
};

/// Performs one request and returns its reply; none means that the connection is closed without one.
[[nodiscard]] std::optional<Bytes> handle_pipe_request(PipeServer& server, PipeOp op, ByteView payload,
                                                       const std::function<bool()>& caller_is_administrator);

/// Reads one request from the connection and writes its reply, if it has one. A request that is too long, or cut
/// short by the client, gets none.
Result<> serve_pipe_connection(PipeServer& server, platform::PipeConnection& pipe);

/// Serves the pipe for the rest of the process's life, each connection on a thread of its own.
void spawn_pipe_server(SharedHost host);

}  // namespace tulm
