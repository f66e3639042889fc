#include "core/run_program.h"

#include <thread>

#include "base/text.h"

namespace tulm {
namespace {

std::string read_to_end(platform::ChildPipe& pipe) {
    Bytes bytes;
    ByteArray<4096> chunk;
    while (const size_t size = pipe.read_some(chunk)) ByteWriter(bytes).bytes(ByteView(chunk).first(size));
    return decode_utf8_lossy(bytes);
}

}  // namespace

Result<int> run_hidden(platform::SystemTool tool, std::vector<std::string> arguments) {
    const platform::Command command{.program = platform::tool_path(tool), .arguments = std::move(arguments)};
    return TRY(platform::Child::start(command)).wait();
}

Result<std::string> output_of(platform::Command command) {
    command.output = platform::Stdio::Piped;
    auto child = TRY(platform::Child::start(command));
    std::string output = read_to_end(*child.output);
    TRY(child.wait());
    return output;
}

Result<FinishedProgram> run_to_end(platform::Command command) {
    command.output = platform::Stdio::Piped;
    command.error = platform::Stdio::Piped;
    auto child = TRY(platform::Child::start(command));
    FinishedProgram finished;
    {
        const std::jthread errors([&] { finished.errors = read_to_end(*child.error); });
        finished.output = read_to_end(*child.output);
    }
    finished.exit_code = TRY(child.wait());
    return finished;
}

}  // namespace tulm
