#include "host/script_text.h"

#include "base/text.h"

namespace tulm {
namespace {

platform::Command powershell_command(std::string_view script) {
    constexpr std::string_view PRELUDE =
        "[Console]::OutputEncoding=[Text.Encoding]::UTF8; $ProgressPreference='SilentlyContinue'\n";
    Bytes encoded;
    for (const char16_t unit : to_utf16(std::string(PRELUDE).append(script))) ByteWriter(encoded).u16(unit);
    return {.program = platform::tool_path(platform::SystemTool::PowerShell),
            .arguments = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-EncodedCommand", to_base64(encoded)}};
}

platform::Command cmd_command(std::string_view script) {
    std::vector<std::string> commands;
    for (const std::string_view line : split_lines(script)) {
        if (const std::string_view command = trim(line); !command.empty()) commands.emplace_back(command);
    }
    // With /s, cmd takes off the outer quotes and leaves all others alone.
    return {.program = platform::tool_path(platform::SystemTool::Cmd),
            .raw_tail = fmt::format(R"(/d /s /c "chcp 65001 >nul & {}")", join(commands, " & "))};
}

}  // namespace

platform::Command shell_command(Shell shell, std::string_view script) {
    return shell == Shell::PowerShell ? powershell_command(script) : cmd_command(script);
}

std::vector<std::string> OutputDecoder::decode(ByteView bytes) {
    ByteWriter(pending_).bytes(bytes);
    const auto complete_end = pending_.end() - (bytes.empty() ? 0 : std::ptrdiff_t(unfinished_char_size(pending_)));
    const std::string text = decode_utf8_lossy({pending_.begin(), complete_end});
    pending_.erase(pending_.begin(), complete_end);

    std::vector<std::string> chunks;
    for (std::string_view rest = text; !rest.empty(); rest.remove_prefix(chunks.back().size())) {
        chunks.emplace_back(first_bytes(rest, MAX_CHUNK_SIZE));
    }
    return chunks;
}

}  // namespace tulm
