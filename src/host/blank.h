// Keeping the people at this PC from watching or disturbing the work. Both switches hold for the whole process.
#pragma once

namespace tulm {

/// Covers every monitor with a notice, while viewers go on seeing the desktop.
void set_blank_screen(bool on);
/// Blocks the local keyboard and mouse. Injected input, and so the viewers', passes.
void set_input_lock(bool on);

}  // namespace tulm
