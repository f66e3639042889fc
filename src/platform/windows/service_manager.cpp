#include "platform/services.h"

#include <thread>

#include "platform/windows/win32.h"

namespace tulm::platform {

using namespace win;

namespace {

using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, FreeWith<CloseServiceHandle>>;

constexpr Duration STOP_PATIENCE = 9s;
constexpr Duration STOP_POLL_INTERVAL = 300ms;
/// Windows removes a deleted service only some time after its last handle is closed.
constexpr Duration DELETION_TIME = 800ms;
constexpr DWORD FAILURE_COUNT_RESET_SECONDS = 86400;

Result<ServiceHandle> own_service_handle(SC_HANDLE handle) {
    if (handle) return ServiceHandle(handle);
    const DWORD error = GetLastError();
    return os_error(error == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_FILE_NOT_FOUND : error);
}

Result<ServiceHandle> open_manager(DWORD rights) {
    return own_service_handle(OpenSCManagerW(nullptr, nullptr, rights));
}

Result<ServiceHandle> open_service(std::string_view name, DWORD rights) {
    const auto manager = TRY(open_manager(SC_MANAGER_CONNECT));
    return own_service_handle(OpenServiceW(manager.get(), widen(name).c_str(), rights));
}

void describe(const ServiceHandle& service, std::string_view text) {
    std::wstring wide = widen(text);
    SERVICE_DESCRIPTIONW description{wide.data()};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
}

void restart_on_failure(const ServiceHandle& service, Duration delay) {
    std::array<SC_ACTION, 3> actions;
    actions.fill({SC_ACTION_RESTART, static_cast<DWORD>(to_milliseconds(delay))});
    SERVICE_FAILURE_ACTIONSW on_failure{
        .dwResetPeriod = FAILURE_COUNT_RESET_SECONDS, .cActions = actions.size(), .lpsaActions = actions.data()};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &on_failure);
}

void stop(const ServiceHandle& service) {
    SERVICE_STATUS status;
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    const Instant deadline = Clock::now() + STOP_PATIENCE;
    while (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(STOP_POLL_INTERVAL);
    }
}

}  // namespace

bool service_exists(std::string_view name) {
    return open_service(name, SERVICE_QUERY_STATUS).has_value();
}

Result<> create_service(const ServiceRegistration& registration) {
    const auto manager = TRY(open_manager(SC_MANAGER_ALL_ACCESS));
    const auto service = TRY(own_service_handle(
        CreateServiceW(manager.get(), widen(registration.name).c_str(), widen(registration.display_name).c_str(),
                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                       widen(registration.command_line).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr)));
    describe(service, registration.description);
    restart_on_failure(service, registration.restart_delay);
    return {};
}

Result<> start_service(std::string_view name) {
    const auto service = TRY(open_service(name, SERVICE_START));
    return check(StartServiceW(service.get(), 0, nullptr));
}

Result<> delete_service(std::string_view name) {
    auto opened = open_service(name, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
    if (failed_with(opened, ErrorKind::NotFound)) return {};
    auto service = TRY(std::move(opened));
    stop(service);
    if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) return os_error();
    service.reset();
    std::this_thread::sleep_for(DELETION_TIME);
    return {};
}

}  // namespace tulm::platform
