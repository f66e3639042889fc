#include "service/service.h"

#include <filesystem>
#include <functional>
#include <thread>

#include <gmock/gmock.h>

#include "core/settings.h"
#include "fakes/adapters.h"
#include "fakes/services.h"
#include "host/host.h"
#include "net/scripted_server.h"
#include "platform/socket.h"
#include "platform/system.h"
#include "service/locations.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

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
    must(ask_for_update_now());
    EXPECT_TRUE(schedule.take_turn(start + 3h + 1s));
    EXPECT_FALSE(schedule.take_turn(start + 3h + 2s));
}

TEST_F(Service, NeitherWritesNorRemovesTheUpdateRequestInAFolderThatAUserMade) {
    const Path folder = update_now_path().parent_path();
    const Path elsewhere = root / "elsewhere" / "update-now.txt";
    const std::function<void()> made_by_a_user[] = {
        [&] { write_text(update_now_path(), "a file of the user's"); },
        [&] {
            write_text(elsewhere, "a file of the system's");
            std::filesystem::create_directory_symlink(elsewhere.parent_path(), folder);
        },
    };
    for (const auto& make : made_by_a_user) {
        make();
        EXPECT_FALSE(take_update_request());
        EXPECT_FALSE(ask_for_update_now());
        EXPECT_EQ(read_text(update_now_path()),
                  std::filesystem::is_symlink(folder) ? "a file of the system's" : "a file of the user's");
        std::filesystem::remove_all(folder);
    }
    EXPECT_EQ(read_text(elsewhere), "a file of the system's");
}

class PortHandover : public FreshPc {
protected:
    PortHandover() {
        platform::set_env_var("OSKATULM_SERVER", fmt::format("ws://localhost:{}/", server.port()));
        platform::set_env_var("OSKATULM_PORT", std::to_string(port));
        fakes::adapters.store({{.description = "Ethernet",
                                .is_ethernet_or_wifi = true,
                                .is_up = true,
                                .has_gateway = true,
                                .addresses = {{192, 168, 1, 5}}}});
    }
    ~PortHandover() override { fakes::adapters.store({}); }

    [[nodiscard]] bool reachable() const { return platform::TcpStream::connect({"127.0.0.1", port}).has_value(); }

    /// The REGISTER line of the agent's next registration.
    [[nodiscard]] std::string registration() const { return ScriptedConnection(server.accept()).receive(); }

    const TestListener server;
    /// The home window that turned the service on still hosts, and so holds the port, while the new agent starts.
    std::optional<platform::TcpListener> home_window = must(platform::TcpListener::bind({"0.0.0.0", 0}));
    const uint16_t port = home_window->port();
    PortRetry retry{.first_pause = 1ms, .longest_pause = 10ms};
};

TEST_F(PortHandover, TheAgentListensOnceThePortIsFreeAndThenRegistersWithIt) {
    const SharedHost agent = must(start_lan_host(false, retry));
    std::this_thread::sleep_for(50ms);
    home_window.reset();
    EXPECT_TRUE(eventually([&] { return reachable(); }));
    EXPECT_THAT(registration(), HasSubstr(fmt::format(" lan=192.168.1.5:{}", port)));
}

TEST_F(PortHandover, TheAgentKeepsTryingForThePortAfterItHasRegisteredWithout) {
    retry.patience = 10ms;
    const SharedHost agent = must(start_lan_host(false, retry));
    EXPECT_THAT(registration(), Not(HasSubstr(" lan=")));
    EXPECT_THAT(console_output(), HasSubstr(fmt::format("(local network connections disabled: port {}: ", port)));
    // Far beyond the longest pause: the tries go on.
    std::this_thread::sleep_for(200ms);
    home_window.reset();
    EXPECT_TRUE(eventually([&] { return reachable(); }));
}

}  // namespace
}  // namespace tulm
