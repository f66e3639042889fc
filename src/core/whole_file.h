// Small files that are read and written whole. A write never leaves half a file: it goes beside it and is renamed.
#pragma once

#include <functional>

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

/// The content of a file that is made once and then kept. `create` supplies it when the file is missing or not
/// `usable`; a file that cannot be read is an error and stays. Of several processes that find it missing at the same
/// moment, all get the content of the first.
[[nodiscard]] Result<Bytes> read_or_create_file(const Path& path, const std::function<bool(ByteView)>& usable,
                                                const std::function<Result<Bytes>()>& create);

}  // namespace tulm
