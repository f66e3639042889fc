#include "fakes/services.h"

#include <sys/stat.h>

#include <thread>

#include "base/utility.h"
#include "fakes/posix.h"
#include "fakes/system.h"
#include "platform/administration.h"
#include "platform/files.h"

namespace tulm::fakes {

Guarded<Administration>& administration() {
    static auto* const state = new Guarded<Administration>;
    return *state;
}

}  // namespace tulm::fakes

namespace tulm::platform {
namespace {

Locked<fakes::Administration> state() {
    return fakes::administration().lock();
}

Result<> require_administrator() {
    if (!state()->is_administrator) return fakes::errno_error(EACCES);
    return {};
}

}  // namespace

Result<int> run_as_administrator(const Path& /*program*/, std::string_view arguments, Duration /*time_limit*/) {
    const auto program = state()->elevated_program;
    if (!program) return fakes::errno_error(ECANCELED);
    const uint8_t account = state()->elevated_account;
    const bool was_administrator = std::exchange(state()->is_administrator, true);
    const ScopeExit restore([&] { state()->is_administrator = was_administrator; });
    int exit_code = 0;
    std::jthread([&] {
        const fakes::RunAs elevated(account != 0 ? account : fakes::current_account());
        exit_code = program(arguments);
    }).join();
    return exit_code;
}

Result<bool> is_administrators_folder(const Path& path) {
    return !std::filesystem::is_symlink(path) && state()->administrators_folders.contains(path);
}

Result<bool> is_own_or_administrators_folder(const Path& path) {
    return is_administrators_folder(path);
}

Result<> create_administrators_folder(const Path& path) {
    TRY(require_administrator());
    TRY(fakes::check(mkdir(path.c_str(), S_IRWXU)));
    state()->administrators_folders.insert(path);
    return {};
}

Result<> create_handover_file(const Path& path, ByteView content) {
    auto file = TRY(File::open(path, File::Mode::CreateNew));
    TRY(file.write_all(content));
    const bool is_administrator = state()->is_administrator;
    state()->handover_files[path] = {fakes::current_account(), is_administrator};
    return {};
}

Result<Bytes> read_handover_file(const Path& path) {
    const uint8_t own = fakes::current_account();
    const uint8_t session = fakes::system().lock()->session_account;
    const auto [is_administrator, maker] = [&] {
        const auto administration = state();
        const auto found = administration->handover_files.find(path);
        return std::pair(administration->is_administrator,
                         found == administration->handover_files.end() ? std::nullopt : std::optional(found->second));
    }();
    if (!maker || std::filesystem::is_symlink(path)) return fakes::errno_error(EPERM);
    if (maker->account != own && !is_administrator) return fakes::errno_error(EACCES);
    if (!maker->is_administrator && maker->account != own && maker->account != session) {
        return fakes::errno_error(EPERM);
    }
    auto file = TRY(File::open(path, File::Mode::Read));
    Bytes content(TRY(file.size()));
    for (size_t done = 0; done < content.size();) {
        const size_t size = TRY(file.read_some(ByteSpan(content).subspan(done)));
        if (size == 0) return fakes::errno_error(EIO);
        done += size;
    }
    return content;
}

bool service_exists(std::string_view name) {
    return state()->services.contains(name);
}

Result<> create_service(const ServiceRegistration& registration) {
    TRY(require_administrator());
    if (service_exists(registration.name)) return fakes::errno_error(EEXIST);
    state()->services[std::string(registration.name)] = {registration.command_line};
    return {};
}

Result<> start_service(std::string_view name) {
    state()->services.at(std::string(name)).started = true;
    return {};
}

Result<> delete_service(std::string_view name) {
    if (service_exists(name)) TRY(require_administrator());
    state()->services.erase(std::string(name));
    return {};
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the platform's signature, whose Windows side keeps the body.
Result<> run_as_service(std::string_view /*name*/, std::function<void(std::stop_token)> /*body*/) {
    return fakes::errno_error(ECONNREFUSED);
}

std::optional<SessionId> console_session() {
    return state()->console_session;
}

struct SessionProcess::State {
    ~State() { state()->session_processes.at(index).reset(); }

    size_t index;
};

SessionProcess::SessionProcess(std::unique_ptr<State> started) : state_(std::move(started)) {}
SessionProcess::SessionProcess(SessionProcess&&) noexcept = default;
SessionProcess& SessionProcess::operator=(SessionProcess&&) noexcept = default;
SessionProcess::~SessionProcess() = default;

Result<SessionProcess> SessionProcess::start(SessionId session, const Path& /*program*/,
                                             std::string_view /*argument*/) {
    const auto machine = state();
    if (!machine->can_enter_sessions) return fakes::errno_error(EACCES);
    machine->session_processes.emplace_back(session);
    return SessionProcess(std::make_unique<State>(machine->session_processes.size() - 1));
}

bool SessionProcess::is_running() const {
    return state()->session_processes.at(state_->index).has_value();
}

}  // namespace tulm::platform
