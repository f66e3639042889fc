// The command that the viewer's user runs on the remote PC: what was typed, what it printed, and what is sent for it.
#pragma once

#include <optional>
#include <string>

#include "core/protocol.h"

namespace tulm {

/// What the current command of a session has printed.
struct ScriptOutputBuffer {
    static constexpr size_t MAX_SIZE = 200'000;

    /// 0 before the first command.
    uint32_t script_id = 0;
    std::string text;
    /// None while the command runs.
    std::optional<int32_t> exit_code;

    /// Keeps the newest `MAX_SIZE` bytes, in whole characters.
    void append(std::string_view more);
    /// Ignores the output of earlier commands.
    void apply(const ScriptOutput& output);

    [[nodiscard]] bool script_running() const { return script_id != 0 && !exit_code; }
};

/// The fields of the Run a command dialog. They last as long as the window.
struct CommandForm {
    Shell shell = Shell::PowerShell;
    std::string command_text;
    std::string script_input_text;
    bool hide_script_input = false;

    /// The host would cut such a command, and half a command may do anything.
    [[nodiscard]] bool too_long() const;
    [[nodiscard]] bool can_run(const ScriptOutputBuffer& output) const;
};

/// Makes the form's command the current one.
[[nodiscard]] RunScript start_command(const CommandForm& form, ScriptOutputBuffer& output);
[[nodiscard]] ScriptInput stop_command(const ScriptOutputBuffer& output);
/// Takes the line that was typed for the running command.
[[nodiscard]] ScriptInput submit_command_input(CommandForm& form, ScriptOutputBuffer& output);

}  // namespace tulm
