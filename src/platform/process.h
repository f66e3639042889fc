// Child processes. A child gets no console window and inherits nothing but its three standard streams.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/path.h"
#include "base/time.h"

namespace tulm::platform {

enum class SystemTool { Cmd, Explorer, Getmac, Icacls, Netsh, PowerShell, Shutdown, Taskkill };

/// Its full path in the Windows folders, so that no file beside the program or in the current folder stands in for it.
[[nodiscard]] Path tool_path(SystemTool tool);

enum class Stdio { Null, Piped, Inherited };

struct Command {
    Path program;
    /// Each is quoted so that it arrives as one argument.
    std::vector<std::string> arguments;
    /// Ends the command line as it is, for programs with quoting rules of their own.
    std::string raw_tail;
    /// Set on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    /// Empty for this process's current folder.
    Path folder;
    Stdio input = Stdio::Null;
    Stdio output = Stdio::Null;
    Stdio error = Stdio::Null;
    /// Ends the child and all its descendants if this process dies while it still holds the `Child`.
    bool dies_with_parent = false;
};

/// This process's end of one of a child's standard streams; closed when it is destroyed.
class ChildPipe {
public:
    struct State;
    explicit ChildPipe(std::unique_ptr<State> state);
    ChildPipe(ChildPipe&&) noexcept;
    ChildPipe& operator=(ChildPipe&&) noexcept;
    ~ChildPipe();

    /// Blocks for some bytes; 0 once every writer has closed its end.
    [[nodiscard]] size_t read_some(ByteSpan buffer);
    /// Blocks until the child has room for all of it; false once every reader has closed its end.
    bool write_all(ByteView bytes);

private:
    std::unique_ptr<State> state_;
};

/// A started process. Destroying this object leaves it running. `wait` and `terminate` may be called from any thread.
class Child {
public:
    [[nodiscard]] static Result<Child> start(const Command& command);

    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    ~Child();

    [[nodiscard]] uint32_t id() const;
    /// The exit code, or `ErrorKind::TimedOut` if it still runs at the deadline.
    Result<int> wait(Instant deadline = NEVER) const;
    /// Ends the process with exit code 1; with `dies_with_parent`, its descendants too.
    void terminate() const;

    /// Present for the streams that were `Stdio::Piped`.
    std::optional<ChildPipe> input, output, error;

private:
    struct State;
    explicit Child(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
