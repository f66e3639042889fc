// Running a viewer's PowerShell and CMD commands. Each one's output goes back as it comes, followed by exactly one
// message with its exit code.
#pragma once

#include <map>
#include <memory>

#include "base/time.h"
#include "core/protocol.h"
#include "core/secure.h"

namespace tulm {

/// The commands of one session. None of its calls waits for a command, and those still running stop with it.
class ScriptWorkers {
public:
    explicit ScriptWorkers(SharedSender sender, Duration time_limit = 10min);
    ScriptWorkers(const ScriptWorkers&) = delete;
    ScriptWorkers& operator=(const ScriptWorkers&) = delete;
    ~ScriptWorkers();

    /// Stops a command that still runs under the same id.
    void start_script_worker(RunScript script);
    /// Input for an id that is not running is dropped.
    void send_script_input(ScriptInput input);

private:
    class Worker;

    SharedSender sender_;
    Duration time_limit_;
    std::map<uint32_t, std::weak_ptr<Worker>> workers_;
};

}  // namespace tulm
