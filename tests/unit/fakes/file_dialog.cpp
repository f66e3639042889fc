#include "fakes/file_dialog.h"

#include "platform/file_dialog.h"

namespace tulm::platform {

std::vector<Path> pick_files(std::string_view) {
    return fake::files_to_pick.exchange({});
}

}  // namespace tulm::platform
