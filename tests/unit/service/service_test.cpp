#include "service/service.h"

#include <gmock/gmock.h>

#include "core/settings.h"
#include "fakes/services.h"
#include "host/host.h"
#include "platform/socket.h"
#include "platform/system.h"
#include "service/locations.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;

using Service = FreshPc;

TEST_F(Service, KeepsOneAgentInTheConsoleSession) {
    constexpr auto ENDED = std::nullopt;
    const auto machine = [] { return fakes::administration().lock(); };
    AgentKeeper keeper;
    const auto agents_after_a_round = [&] {
        keeper.keep_alive();
        return machine()->session_processes;
    };
    EXPECT_THAT(agents_after_a_round(), ElementsAre(1));
    EXPECT_THAT(agents_after_a_round(), ElementsAre(1));

    machine()->console_session = std::nullopt;
    EXPECT_THAT(agents_after_a_round(), ElementsAre(1));
    machine()->console_session = 2;
    machine()->can_enter_sessions = false;
    EXPECT_THAT(agents_after_a_round(), ElementsAre(ENDED));
    machine()->can_enter_sessions = true;
    EXPECT_THAT(agents_after_a_round(), ElementsAre(ENDED, 2));

    machine()->session_processes.back() = ENDED;
    EXPECT_THAT(agents_after_a_round(), ElementsAre(ENDED, ENDED, 2));
}

TEST_F(Service, LooksForUpdatesByTheClockAndWhenAsked) {
    const Instant start = Clock::now();
    UpdateSchedule schedule(start);
    EXPECT_FALSE(schedule.take_turn(start + 119s));
    EXPECT_TRUE(schedule.take_turn(start + 120s));
    EXPECT_FALSE(schedule.take_turn(start + 1h));
    EXPECT_TRUE(schedule.take_turn(start + 1h + 120s));

    must(set_auto_update(false));
    EXPECT_FALSE(schedule.take_turn(start + 3h));
    write_text(update_now_path(), "1");
    EXPECT_TRUE(schedule.take_turn(start + 3h + 1s));
    EXPECT_FALSE(schedule.take_turn(start + 3h + 2s));
}

/// The home window that turned the service on still hosts, and so holds the port, while the new agent starts.
TEST_F(Service, TheAgentListensOnceThePortIsFree) {
    std::optional home_window = must(platform::TcpListener::bind({"0.0.0.0", 0}));
    const uint16_t port = home_window->port();
    platform::set_env_var("OSKATULM_PORT", std::to_string(port));
    const auto reachable = [&] { return platform::TcpStream::connect({"127.0.0.1", port}).has_value(); };

    const SharedHost agent = must(start_lan_host(false, 1h));
    home_window.reset();
    EXPECT_TRUE(eventually(reachable));
}

TEST_F(Service, TheAgentGivesUpThePortAfterAWhile) {
    const auto home_window = must(platform::TcpListener::bind({"0.0.0.0", 0}));
    platform::set_env_var("OSKATULM_PORT", std::to_string(home_window.port()));
    const SharedHost agent = must(start_lan_host(false, 10ms));
    EXPECT_TRUE(eventually([] { return console_output().contains("(local network connections disabled: port"); }));
}

}  // namespace
}  // namespace tulm
