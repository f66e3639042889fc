#include "core/new_file.h"

#include <utility>

#include "base/text.h"
#include "core/file_names.h"

namespace tulm {
namespace {

constexpr int MAX_FILE_NUMBER = 999;

}  // namespace

Result<NewFile> create_new_file(const Path& folder, const std::string& name, platform::Folder::Links links) {
    if (char_count(name) > MAX_FILE_NAME_CHARS) return fail("the name is too long");
    TRY(platform::create_folders(folder));
    const platform::Folder opened = TRY(platform::Folder::open(folder, links));
    for (int number = 0;; ++number) {
        const Path file_name = to_path(number == 0 ? name : numbered_file_name(name, number));
        auto file = opened.create_new_file(file_name);
        if (file) return NewFile{folder / file_name, std::move(*file)};
        // Not only `AlreadyExists` means taken: a folder of that name gives `PermissionDenied`.
        if (number == MAX_FILE_NUMBER) return fail(file.error());
    }
}

}  // namespace tulm
