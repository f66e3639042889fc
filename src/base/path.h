// File paths. `Path` serves for its syntax only; the file system itself is reached through platform/files.h.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tulm {

using Path = std::filesystem::path;

/// Use these two for anything but ASCII literals: unlike `Path`'s own conversions they never throw on bad Unicode.
[[nodiscard]] Path to_path(std::string_view text);
[[nodiscard]] std::string path_text(const Path& path);

}  // namespace tulm
