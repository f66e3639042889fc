// Local named pipes, served by a privileged process to the users who are signed in.
#pragma once

#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "base/time.h"

namespace tulm::platform {

/// One end of a connection. When the server's end is destroyed, the client can still read what was written.
class PipeConnection {
public:
    /// Waits briefly while the pipe is busy. The server may learn who the client is, but cannot act as it.
    [[nodiscard]] static Result<PipeConnection> connect(std::string_view name);

    PipeConnection(PipeConnection&&) noexcept;
    PipeConnection& operator=(PipeConnection&&) noexcept;
    ~PipeConnection();

    /// How many bytes were read; 0 once the other end has closed. `ErrorKind::TimedOut` if nothing came by then.
    [[nodiscard]] Result<size_t> read_some(ByteSpan buffer, Instant deadline = NEVER);
    Result<> write_all(ByteView bytes, Instant deadline = NEVER);

    /// On the server's end, after a read. Any doubt counts as no, and so does an administrator who is not elevated.
    [[nodiscard]] bool client_is_administrator() const;
    /// On the client's end: whether the pipe was made by the account of the process that serves it, and that account is
    /// the system account, or could act as this process's user anyway. Anybody may create a pipe's name before its
    /// rightful server does. Any doubt counts as no.
    [[nodiscard]] bool server_is_trusted() const;

private:
    friend class PipeListener;
    struct State;
    explicit PipeConnection(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// Owns a pipe's name for as long as it lives: ordinary users can connect, but cannot serve it themselves.
class PipeListener {
public:
    /// Fails if anybody else already serves the name.
    [[nodiscard]] static Result<PipeListener> create(std::string_view name);

    PipeListener(PipeListener&&) noexcept;
    PipeListener& operator=(PipeListener&&) noexcept;
    ~PipeListener();

    /// Waits for a client. It can be called again after an error.
    [[nodiscard]] Result<PipeConnection> accept();

private:
    struct State;
    explicit PipeListener(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
