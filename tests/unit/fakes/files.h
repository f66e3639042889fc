// The file fakes use real files, and can make them fail.
#pragma once

#include <functional>
#include <string_view>

#include "base/path.h"

namespace tulm::fakes {

enum class FileOperation { Open, Read, Write, RenameTo, Remove, WriteStream };

/// A named stream of a file is the file of that name and ":stream", and goes with it, as on Windows.
[[nodiscard]] Path stream_path(const Path& file, std::string_view stream);

/// While it lives, every operation for which `fails` says so ends with an error.
class FileFault {
public:
    using Rule = std::function<bool(FileOperation, const Path&)>;

    explicit FileFault(Rule fails);
    /// Fails one operation on every file whose name begins with `name`.
    FileFault(FileOperation operation, const std::string& name);
    FileFault(const FileFault&) = delete;
    FileFault& operator=(const FileFault&) = delete;
    ~FileFault();
};

/// While it lives, files carry no named streams, as on FAT.
class WithoutFileStreams {
public:
    WithoutFileStreams();
    WithoutFileStreams(const WithoutFileStreams&) = delete;
    WithoutFileStreams& operator=(const WithoutFileStreams&) = delete;
    ~WithoutFileStreams();
};

}  // namespace tulm::fakes
