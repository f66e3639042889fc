// Creating a file for the user without touching any that is there.
#pragma once

#include <string>

#include "base/error.h"
#include "base/path.h"
#include "platform/files.h"

namespace tulm {

/// No file system of Windows takes a longer name.
inline constexpr size_t MAX_FILE_NAME_CHARS = 255;

struct NewFile {
    Path path;
    platform::File file;
};

/// Creates the folder if need be, and the file in the folder that `folder` named when it was opened. Never overwrites:
/// a name that is taken gets a number.
[[nodiscard]] Result<NewFile> create_new_file(const Path& folder, const std::string& name,
                                              platform::Folder::Links links = platform::Folder::Links::Follow);

}  // namespace tulm
