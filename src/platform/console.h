// Standard output and error. A text goes out at once, in one piece and exactly as it is; failures are ignored.
#pragma once

#include <string_view>
#include <utility>

#include <fmt/core.h>

namespace tulm::platform {

/// Lets a program without a console of its own write to that of its parent. Redirected output stays redirected.
void attach_parent_console();

void write_output(std::string_view text);
void write_error(std::string_view text);

}  // namespace tulm::platform

namespace tulm {

template <typename... Args>
void print_line(fmt::format_string<Args...> format, Args&&... args) {
    platform::write_output(fmt::format(format, std::forward<Args>(args)...) + '\n');
}

template <typename... Args>
void print_error_line(fmt::format_string<Args...> format, Args&&... args) {
    platform::write_error(fmt::format(format, std::forward<Args>(args)...) + '\n');
}

}  // namespace tulm
