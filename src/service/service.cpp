#include "service/service.h"

#include "base/thread.h"
#include "core/settings.h"
#include "host/host.h"
#include "platform/files.h"
#include "platform/system.h"
#include "service/locations.h"
#include "service/pipe_server.h"
#include "service/update.h"

namespace tulm {
namespace {

constexpr Duration ROUND_INTERVAL = 1s;
constexpr Duration FIRST_UPDATE_CHECK = 120s;
constexpr Duration UPDATE_CHECK_INTERVAL = 1h;
/// Windows takes this for a failure and restarts the service, from the new file.
constexpr int EXIT_UPDATED = 3;

bool try_update() {
    const auto update = check_for_update();
    return update && *update && download_verified_update(**update);
}

/// True if it ended for an update rather than for a stop. Either way the agent has ended.
bool serve(const std::stop_token& stop) {
    AgentKeeper keeper;
    UpdateSchedule schedule(Clock::now());
    do {
        keeper.keep_alive();
        if (schedule.take_turn(Clock::now()) && try_update()) return !stop.stop_requested();
    } while (sleep_unless_stopped(stop, ROUND_INTERVAL));
    return false;
}

}  // namespace

Result<> run_service() {
    remove_old_exe();
    const auto ran = platform::run_as_service(SERVICE_NAME, [](const std::stop_token& stop) {
        if (serve(stop)) platform::exit_process(EXIT_UPDATED);
    });
    if (!ran) return fail("this is the OSKA TULM service; it is started by Windows");
    return {};
}

Result<> run_agent() {
    spawn_pipe_server(TRY(start_lan_host(ask_before_accept(), PortRetry{})));
    park_forever();
}

void AgentKeeper::keep_alive() {
    const auto session = platform::console_session();
    if (!session || (agent_ && session_ == *session && agent_->is_running())) return;

    agent_.reset();
    session_ = *session;
    const auto program = platform::program_path();
    if (!program) return;
    if (auto started = platform::SessionProcess::start(session_, *program, "--agent")) agent_ = std::move(*started);
}

UpdateSchedule::UpdateSchedule(Instant service_start) : next_update_check_(service_start + FIRST_UPDATE_CHECK) {}

bool UpdateSchedule::take_turn(Instant now) {
    const bool asked = take_update_request();
    if (!asked && now < next_update_check_) return false;
    next_update_check_ = now + UPDATE_CHECK_INTERVAL;
    return asked || auto_update_enabled();
}

}  // namespace tulm
