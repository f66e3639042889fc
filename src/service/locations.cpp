#include "service/locations.h"

#include <thread>

#include "base/thread.h"
#include "core/data_folder.h"
#include "core/whole_file.h"
#include "platform/administration.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr Duration ELEVATED_TIME_LIMIT = 120s;

/// The process that the update replaced may need a moment to end.
void delete_old_exe_thread(const Path& path, Duration retry_interval) {
    constexpr int ATTEMPTS = 20;
    for (int attempt = 0; attempt < ATTEMPTS && !platform::remove_file(path) && platform::path_exists(path);
         ++attempt) {
        std::this_thread::sleep_for(retry_interval);
    }
}

}  // namespace

bool is_service_installed() {
    return platform::service_exists(SERVICE_NAME);
}

Path machine_data_dir() {
    return machine_data_base() / DATA_FOLDER_NAME;
}

Path update_now_path() {
    return program_data_dir() / DATA_FOLDER_NAME / "update-now.txt";
}

Result<> ask_for_update_now() {
    const Path folder = update_now_path().parent_path();
    if (!platform::path_exists(folder)) TRY(platform::create_administrators_folder(folder));
    if (!TRY(platform::is_own_or_administrators_folder(folder))) {
        return fail(ErrorKind::PermissionDenied, "{} does not belong to the administrators", path_text(folder));
    }
    return write_file(update_now_path(), as_bytes("1"));
}

bool take_update_request() {
    return platform::is_own_or_administrators_folder(update_now_path().parent_path()).value_or(false) &&
           platform::remove_file(update_now_path()).has_value();
}

Path program_files_dir() {
    const std::string base = env_or_empty("ProgramFiles");
    return to_path(base.empty() ? "C:\\Program Files" : base) / PRODUCT_NAME;
}

Path installed_program_path() {
    return program_files_dir() / "OSKATULM.exe";
}

Path old_exe_path(const Path& program) {
    return Path(program).replace_extension("old.exe");
}

bool run_elevated(std::string_view arguments) {
    const auto program = platform::program_path();
    return program && platform::run_as_administrator(*program, arguments, ELEVATED_TIME_LIMIT) == 0;
}

void remove_old_exe(Duration retry_interval) {
    const auto program = platform::program_path();
    if (!program || !platform::path_exists(old_exe_path(*program))) return;
    spawn_detached([=] { delete_old_exe_thread(old_exe_path(*program), retry_interval); });
}

}  // namespace tulm
