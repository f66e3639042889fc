#include "viewer/remote_command.h"

#include <utility>

#include "base/text.h"
#include "ui/text_editor.h"

namespace tulm {
namespace {

constexpr const char* LINE_END = "\r\n";

bool continues_character(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

}  // namespace

void ScriptOutputBuffer::append(std::string_view more) {
    text += more;
    if (text.size() <= MAX_SIZE) return;
    size_t cut = text.size() - MAX_SIZE;
    while (cut < text.size() && continues_character(text[cut])) ++cut;
    text.erase(0, cut);
}

void ScriptOutputBuffer::apply(const ScriptOutput& output) {
    if (output.id != script_id) return;
    append(output.text);
    if (output.done) exit_code = output.code;
}

bool CommandForm::too_long() const {
    return char_count(command_text) > MAX_SCRIPT_CHARS;
}

bool CommandForm::can_run(const ScriptOutputBuffer& output) const {
    return !output.script_running() && !trim(command_text).empty() && !too_long();
}

RunScript start_command(const CommandForm& form, ScriptOutputBuffer& output) {
    output = {.script_id = output.script_id + 1};
    return {.id = output.script_id, .shell = form.shell, .text = form.command_text};
}

ScriptInput stop_command(const ScriptOutputBuffer& output) {
    return {.id = output.script_id, .stop = true};
}

ScriptInput submit_command_input(CommandForm& form, ScriptOutputBuffer& output) {
    const std::string line = std::exchange(form.script_input_text, {});
    // PowerShell repeats what it reads, and CMD does not. A hidden line shows as the dots of the field it came from.
    if (form.shell == Shell::Cmd) {
        output.append((form.hide_script_input ? ui::ShownText::masked(line) : line) + LINE_END);
    }
    return {.id = output.script_id, .stop = false, .text = line + LINE_END};
}

}  // namespace tulm
