#include "app/run_command.h"

#include <thread>

#include "app/console_viewer.h"
#include "base/text.h"
#include "platform/console.h"
#include "platform/system.h"
#include "viewer/connect.h"

namespace tulm {
namespace {

constexpr uint32_t SCRIPT_ID = 1;

Failure too_old() {
    return fail("OSKA TULM on that PC is too old for commands");
}

/// A host would cut a command that is too long, and run what is left.
Result<> check_script_length(std::string_view script) {
    const size_t length = char_count(script);
    if (length <= MAX_SCRIPT_CHARS) return {};
    return fail("the command is too long ({} characters; the limit is {})", length, MAX_SCRIPT_CHARS);
}

Result<> confirm_commands_run(SecureChannel& channel, const RunLimits& limits) {
    const Instant deadline = Clock::now() + limits.feature_answer;
    TRY(channel.writer.send(Control{ControlCmd::QueryFeatures}));
    while (Clock::now() <= deadline) {
        const SessionMessage message = TRY(channel.reader.read_message(Clock::now() + limits.first_silence));
        const auto* control = std::get_if<Control>(&message);
        if (control && control->cmd == ControlCmd::RunsCommands) return {};
    }
    return too_old();
}

Result<> type_lines(SecureWriter& writer, std::string_view lines) {
    for (const std::string_view line : split(lines, '|')) {
        TRY(writer.write_message(ScriptInput{.id = SCRIPT_ID, .text = fmt::format("{}\r\n", line)}));
    }
    return writer.flush();
}

Result<int> pass_output_through(SecureReader& reader, Duration silence_limit) {
    while (true) {
        const SessionMessage message = TRY(reader.read_message(Clock::now() + silence_limit));
        const auto* output = std::get_if<ScriptOutput>(&message);
        if (!output || output->id != SCRIPT_ID) continue;
        if (output->done) return output->code;
        platform::write_output(output->text);
    }
}

}  // namespace

Result<int> run_remote_script(std::string_view target, std::string_view password, std::string script, Shell shell,
                              const RunLimits& limits) {
    TRY(check_script_length(script));
    ViewerSession session = TRY(connect_viewer_session(target, password));
    // Before anything is sent: the command would run on whichever PC now answers to that ID.
    TRY(check_peer_identity(target, session.fingerprint));
    if (!session.extras) return too_old();
    TRY(confirm_commands_run(session.channel, limits));

    TRY(session.channel.writer.send(RunScript{.id = SCRIPT_ID, .shell = shell, .text = std::move(script)}));
    if (const auto input = platform::env_var("OSKATULM_SCRIPT_INPUT")) {
        std::this_thread::sleep_for(limits.input_delay);
        TRY(type_lines(session.channel.writer, *input));
    }
    // Without this, a connection lost midway would read as a fault of the data.
    return context(pass_output_through(session.channel.reader, limits.silence), "the session ended");
}

}  // namespace tulm
