#include "service/update.h"

#include <thread>

#include "base/build_settings.h"
#include "base/text.h"
#include "core/run_program.h"
#include "core/whole_file.h"
#include "net/https.h"
#include "platform/files.h"
#include "platform/system.h"
#include "service/locations.h"
#include "service/pipe_client.h"
#include "service/version.h"

namespace tulm {
namespace {

using platform::IfTaken;

constexpr size_t MAX_MANIFEST_SIZE = 10 * 1024 * 1024;
constexpr size_t MAX_PROGRAM_SIZE = 200 * 1024 * 1024;
constexpr Duration REQUEST_TIME_LIMIT = 120s;

Result<Bytes> fetch(std::string_view name, size_t size_limit) {
    return https_get(fmt::format("{}{}", build::UPDATE_URL, name), size_limit, REQUEST_TIME_LIMIT);
}

std::string installed_version(const Path& program) {
    return std::string(trim(output_of({.program = program, .arguments = {"--version"}}).value_or("")));
}

bool has_been_updated(const Path& program, const UpdateInfo& update) {
    return !is_newer_version(update.version, installed_version(program));
}

bool can_write_beside(const Path& program) {
    const Path probe = program.parent_path() / fmt::format("oskatulm-{}.tmp", platform::process_id());
    const bool writable = program.has_parent_path() && platform::File::open(probe, platform::File::Mode::Create);
    if (writable) (void)platform::remove_file(probe);
    return writable;
}

Result<> update_here_or_elevated(const UpdateInfo& update) {
    const Path program = TRY(platform::program_path());
    auto downloaded = download_verified_update(update);
    if (downloaded || can_write_beside(program)) return downloaded;
    if (run_elevated("--update") && has_been_updated(program, update)) return {};
    return context(std::move(downloaded), "the update needs administrator approval");
}

Result<> wait_for_service(const UpdateInfo& update, Duration patience, Duration poll_interval) {
    const Path program = TRY(platform::program_path());
    for (const Instant deadline = Clock::now() + patience; Clock::now() < deadline;) {
        std::this_thread::sleep_for(poll_interval);
        if (has_been_updated(program, update)) return {};
    }
    return fail("the service did not install the update");
}

Result<> restart_after(const Result<>& updated) {
    TRY(updated);
    const Path program = TRY(platform::program_path());
    constexpr auto SAME = platform::Stdio::Inherited;
    TRY(platform::Child::start(
        {.program = program, .arguments = platform::arguments(), .input = SAME, .output = SAME, .error = SAME}));
    platform::exit_process(0);
}

}  // namespace

Result<std::optional<UpdateInfo>> check_for_update() {
    const Bytes manifest = TRY(fetch("version.json", MAX_MANIFEST_SIZE));
    return parse_manifest(as_text(manifest), build::VERSION);
}

Result<> download_verified_update(const UpdateInfo& update) {
    const Bytes program = TRY(fetch("download/OSKATULM.exe", MAX_PROGRAM_SIZE));
    TRY(verify_release(update, program, build::RELEASE_KEY));
    return replace_program_file(program);
}

Result<> replace_program_file(ByteView program) {
    const Path current = TRY(platform::program_path());
    const Path successor = Path(current).replace_extension("new.exe");
    const Path predecessor = old_exe_path(current);

    TRY(context(write_file(successor, program), "could not save the update"));
    (void)platform::remove_file(predecessor);
    TRY(context(platform::rename_file(current, predecessor, IfTaken::Replace),
                "could not replace the program (is the folder read-only?)"));
    if (const auto moved = platform::rename_file(successor, current, IfTaken::Replace); !moved) {
        (void)platform::rename_file(predecessor, current, IfTaken::Replace);
        return fail("could not replace the program: {}", moved.error());
    }
    return {};
}

Error install_update(const UpdateInfo& update) {
    return restart_after(update_here_or_elevated(update)).error();
}

Error update_via_service(const UpdateInfo& update, Duration patience, Duration poll_interval) {
    if (read_setting_reply(pipe_request(PipeOp::UpdateNow).value_or(Bytes{})) != SettingReply::Accepted) {
        return install_update(update);
    }
    return restart_after(wait_for_service(update, patience, poll_interval)).error();
}

}  // namespace tulm
