// The file fakes use real files, and can make them fail.
#pragma once

#include <functional>

#include "base/path.h"

namespace tulm::fakes {

enum class FileOperation { Open, Read, Write, RenameTo, Remove };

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

}  // namespace tulm::fakes
