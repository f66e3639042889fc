// The loopback connection that lets a session use a plain TCP stream whatever its path, and the pump at its far end.
#pragma once

#include <memory>
#include <optional>

#include "net/sockets.h"

namespace tulm {

struct LoopbackBridge {
    platform::TcpStream session_end;
    Tcp::socket pump_end;
};

Task<Result<LoopbackBridge>> open_loopback_bridge();

[[nodiscard]] Result<Tcp::acceptor> listen_on_loopback(const Strand& strand);
/// Any program on this PC can connect to the listener. All but our own connection are turned away.
Task<Result<LoopbackBridge>> connect_loopback_pair(Tcp::acceptor listener);

/// What takes a session's bytes to the other PC and back. One task sends while another receives.
class SessionCarrier {
public:
    virtual ~SessionCarrier() = default;

    /// False once the path has ended.
    virtual Task<bool> send(ByteView bytes) = 0;
    /// Valid until the next call. None once the path has ended and all that it brought has been received.
    virtual Task<std::optional<ByteView>> receive() = 0;
    /// Ends the sending, and waits until all that was sent is in safe hands.
    virtual Task<> finish(Instant deadline) = 0;
    /// Ends the path, and with it every wait.
    virtual void close() = 0;
};

/// Copies both ways, on the socket's strand, until the session or the path ends. What was written before either end
/// still arrives.
void start_pump(Tcp::socket pump_end, std::shared_ptr<SessionCarrier> carrier);

}  // namespace tulm
