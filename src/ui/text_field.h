// Fields in which the user edits text, in any mixture of directions.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace tulm::ui {

struct FieldOptions {
    /// Shown while the field is empty.
    Text hint{};
    TextStyle style{};
    float width = FILL_WIDTH;
    Margin padding{8, 5};
    /// More than one makes a field of several lines, which wraps, grows up to `max_rows` and then scrolls.
    int rows = 1;
    int max_rows = 0;
    /// In characters.
    size_t max_length = std::numeric_limits<size_t>::max();
    /// Shows a dot for each character, and lets nothing be copied.
    bool masked = false;
    /// In a field of several lines: Enter submits, and Shift+Enter breaks the line.
    bool enter_submits = false;
    /// Stays at the left in an Arabic window too, as commands and their output do.
    bool left_aligned = false;
};

/// Edits `text`, which the caller may also change between frames. `name` must be unique in the window. See `focused`,
/// `changed`, `submitted` and `request_focus` of the response.
Response text_field(Ui& ui, std::string_view name, std::string& text, const FieldOptions& options = {});

/// A command's output, in monospace: it can be selected and copied, and follows its end as it grows. It is `rows`
/// high at least and `max_rows` at most.
Response output_view(Ui& ui, std::string_view name, std::string_view text, int rows, int max_rows);

}  // namespace tulm::ui
