#include "core/new_file.h"

#include <utility>

#include "base/text.h"
#include "core/file_names.h"

namespace tulm {
namespace {

using platform::File;

constexpr int MAX_FILE_NUMBER = 999;

}  // namespace

Result<NewFile> create_new_file(const Path& folder, const std::string& name) {
    if (char_count(name) > MAX_FILE_NAME_CHARS) return fail("the name is too long");
    TRY(platform::create_folders(folder));
    for (int number = 0;; ++number) {
        Path path = folder / to_path(number == 0 ? name : numbered_file_name(name, number));
        auto file = File::open(path, File::Mode::CreateNew);
        if (file) return NewFile{std::move(path), std::move(*file)};
        // Not only `AlreadyExists` means taken: a folder of that name gives `PermissionDenied`.
        if (number == MAX_FILE_NUMBER) return fail(file.error());
    }
}

}  // namespace tulm
