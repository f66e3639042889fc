// Small files that are read and written whole. A write never leaves half a file: it goes beside it and is renamed.
#pragma once

#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "base/path.h"

namespace tulm {

[[nodiscard]] Result<Bytes> read_file(const Path& path);
/// A missing file reads as empty, so an error means that there is a file and that it could not be read.
[[nodiscard]] Result<Bytes> read_file_or_empty(const Path& path);

/// Replaces the file. Its folder must exist.
Result<> write_file(const Path& path, ByteView content);
/// Creates the file's folder if need be, then replaces the file.
Result<> store_file(const Path& path, ByteView content);
/// As `store_file`, but leaves a file that exists and fails with `ErrorKind::AlreadyExists`.
Result<> store_new_file(const Path& path, ByteView content);

}  // namespace tulm
