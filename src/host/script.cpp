#include "host/script.h"

#include <atomic>

#include "base/channel.h"
#include "base/guarded.h"
#include "base/thread.h"
#include "core/run_program.h"
#include "host/script_text.h"
#include "platform/console.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr size_t READ_SIZE = 8192;
constexpr int COULD_NOT_RUN = -1;
constexpr Duration STOP_CHECK_INTERVAL = 100ms;
/// How long a stopped command's last output is waited for. A program that it left behind may keep the pipes open.
constexpr Duration LAST_OUTPUT_PATIENCE = 2s;

Result<platform::Child> start_shell(const RunScript& script) {
    platform::Command command = shell_command(script.shell, script.text);
    command.folder = to_path(platform::env_var("USERPROFILE").value_or("C:\\"));
    command.input = command.output = command.error = platform::Stdio::Piped;
    command.dies_with_parent = true;
    return platform::Child::start(command);
}

bool ends_by(const platform::Child& child, Instant deadline) {
    return !failed_with(child.wait(deadline), ErrorKind::TimedOut);
}

void end_with_children(const platform::Child& child) {
    // What a finished command has started in the background is meant to stay.
    if (ends_by(child, Clock::now())) return;
    (void)run_hidden(platform::SystemTool::Taskkill, {"/T", "/F", "/PID", std::to_string(child.id())});
    child.terminate();
}

}  // namespace

/// One command. Each of its three pipes has a thread of its own, so the thread that stops it is never held up by a
/// command that does not read, nor by a viewer that does not.
class ScriptWorkers::Worker : public std::enable_shared_from_this<Worker> {
public:
    Worker(SharedSender sender, uint32_t id) : id_(id), sender_(std::move(sender)) {}

    void run(const RunScript& script, Duration time_limit) {
        print_line("running a command for the viewer ({} chars)", script.text.size());
        const Result<int> exit_code = run_script(script, time_limit);
        input_.close();
        if (!exit_code) send_output(fmt::format("{}\r\n", exit_code.error()));
        send_message(sender_.exchange(nullptr),
                     ScriptOutput{.id = id_, .done = true, .code = exit_code.value_or(COULD_NOT_RUN)});
    }

    void type(std::string text) { input_.send(std::move(text)); }
    void stop() { stopped_ = true; }

private:
    enum class Ending { ByItself, Stopped, OutOfTime };

    Result<int> run_script(const RunScript& script, Duration time_limit) {
        platform::Child child = TRY(start_shell(script));
        serve_pipe(&Worker::write_input, std::move(*child.input));
        serve_pipe(&Worker::read_output, std::move(*child.output));
        serve_pipe(&Worker::read_output, std::move(*child.error));

        const Ending ending = wait_for_end(child, Clock::now() + time_limit);
        if (ending != Ending::ByItself) {
            end_with_children(child);
            output_ends_by(Clock::now() + LAST_OUTPUT_PATIENCE);
        }
        if (ending == Ending::OutOfTime) send_output("\r\n[stopped after 10 minutes]\r\n");
        return child.wait();
    }

    Ending wait_for_end(const platform::Child& child, Instant deadline) const {
        while (!stopped_) {
            const Instant now = Clock::now();
            if (now >= deadline) return Ending::OutOfTime;
            const Instant next_check = now + STOP_CHECK_INTERVAL;
            if (output_ends_by(next_check) && ends_by(child, next_check)) return Ending::ByItself;
        }
        return Ending::Stopped;
    }

    bool output_ends_by(Instant deadline) const {
        return open_outputs_.wait([](int open) { return open == 0; }, deadline);
    }

    void serve_pipe(void (Worker::*serve)(platform::ChildPipe&), platform::ChildPipe pipe) {
        spawn_detached(
            [self = shared_from_this(), serve, pipe = std::move(pipe)]() mutable { ((*self).*serve)(pipe); });
    }

    void write_input(platform::ChildPipe& pipe) {
        while (const auto text = input_.receive()) pipe.write_all(as_bytes(*text));
    }

    void read_output(platform::ChildPipe& pipe) {
        if (!forward_output(pipe)) stop();
        open_outputs_.update([](int& open) { --open; });
    }

    /// False if nobody takes the output any more.
    bool forward_output(platform::ChildPipe& pipe) {
        OutputDecoder decoder;
        ByteArray<READ_SIZE> buffer;
        while (true) {
            const size_t size = pipe.read_some(buffer);
            for (std::string& chunk : decoder.decode({buffer.data(), size})) {
                if (!send_output(std::move(chunk))) return false;
            }
            if (size == 0) return true;
        }
    }

    bool send_output(std::string text) {
        const auto sender = sender_.lock();
        return *sender && send_message(*sender, ScriptOutput{.id = id_, .text = std::move(text)});
    }

    const uint32_t id_;
    /// Taken out for the final message, so that no output can follow that.
    Guarded<SharedSender> sender_;
    Channel<std::string> input_;
    Watched<int> open_outputs_{2};
    std::atomic<bool> stopped_ = false;
};

ScriptWorkers::ScriptWorkers(SharedSender sender, Duration time_limit)
    : sender_(std::move(sender)), time_limit_(time_limit) {}

ScriptWorkers::~ScriptWorkers() {
    for (const auto& [id, entry] : workers_) {
        if (const auto worker = entry.lock()) worker->stop();
    }
}

void ScriptWorkers::start_script_worker(RunScript script) {
    std::erase_if(workers_, [](const auto& entry) { return entry.second.expired(); });
    auto worker = std::make_shared<Worker>(sender_, script.id);
    if (const auto replaced = std::exchange(workers_[script.id], worker).lock()) replaced->stop();
    spawn_detached([worker, script = std::move(script), limit = time_limit_] { worker->run(script, limit); });
}

void ScriptWorkers::send_script_input(ScriptInput input) {
    const auto entry = workers_.find(input.id);
    const auto worker = entry == workers_.end() ? nullptr : entry->second.lock();
    if (!worker) return;
    if (input.stop) {
        worker->stop();
    } else if (!input.text.empty()) {
        worker->type(std::move(input.text));
    }
}

}  // namespace tulm
