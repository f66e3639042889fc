#include "core/run_program.h"

#include "base/text.h"

namespace tulm {

Result<int> run_hidden(platform::SystemTool tool, std::vector<std::string> arguments) {
    const platform::Command command{.program = platform::tool_path(tool), .arguments = std::move(arguments)};
    return TRY(platform::Child::start(command)).wait();
}

Result<std::string> output_of(platform::Command command) {
    command.output = platform::Stdio::Piped;
    auto child = TRY(platform::Child::start(command));
    Bytes output;
    ByteArray<4096> chunk;
    while (const size_t size = child.output->read_some(chunk)) ByteWriter(output).bytes(ByteView(chunk).first(size));
    TRY(child.wait());
    return decode_utf8_lossy(output);
}

}  // namespace tulm
