#include "home/update_threads.h"

#include <gmock/gmock.h>

#include "support/expect.h"

namespace tulm {
namespace {

using namespace test;

using Kind = HomeUpdateState::Kind;

const UpdateInfo NEWER{.version = "0.12.0"};

struct Steps {
    Updater updater(const std::optional<UpdateInfo>& found = NEWER) {
        return {.check = [found] { return Result<std::optional<UpdateInfo>>(found); },
                .install = [this](const UpdateInfo& update) { return installed(update, "here"); },
                .install_through_service = [this](const UpdateInfo& update) { return installed(update, "service"); },
                .automatic = [this] { return automatic; }};
    }

    Error installed(const UpdateInfo& update, std::string_view where) {
        installs.lock()->push_back(fmt::format("{} {}", where, update.version));
        return Error("no room").wrapped("could not save the update");
    }

    bool automatic = true;
    Guarded<std::vector<std::string>> installs;
};

TEST(UpdateCheck, InstallsUnaskedOnlyInProcessWithAutomaticUpdatesOnAndNobodyConnected) {
    struct Case {
        bool service_backed;
        bool automatic;
        uint32_t sessions;
        Kind before;
        Kind after;
        size_t installs;
    };
    const Case cases[] = {
        {false, true, 0, Kind::Idle, Kind::Failed, 1},
        {false, true, 1, Kind::Idle, Kind::Available, 0},
        {false, false, 0, Kind::Idle, Kind::Available, 0},
        {true, true, 0, Kind::Idle, Kind::Available, 0},
        {false, false, 0, Kind::Failed, Kind::Failed, 0},
        {false, true, 0, Kind::Failed, Kind::Failed, 1},
        {false, false, 0, Kind::Downloading, Kind::Downloading, 0},
    };
    for (const Case& test : cases) {
        Steps steps{.automatic = test.automatic};
        HostState host;
        host.session_count = test.sessions;
        Guarded<HomeUpdateState> state(HomeUpdateState{.kind = test.before});
        int repaints = 0;
        look_for_update(host, state, [&] { ++repaints; }, test.service_backed, steps.updater());
        const HomeUpdateState after = state.load();
        EXPECT_EQ(after.kind, test.after) << test.service_backed << test.automatic << test.sessions;
        EXPECT_EQ(steps.installs.lock()->size(), test.installs);
        if (after.kind == Kind::Available) {
            EXPECT_EQ(after.info->version, "0.12.0");
            EXPECT_GE(repaints, 1);
        }
        if (test.installs) {
            EXPECT_EQ(after.error, "could not save the update: no room");
        }
    }
}

TEST(UpdateCheck, NothingNewerOrAFailedCheckLeavesTheBannerAsItIs) {
    Steps steps;
    HostState host;
    Guarded<HomeUpdateState> state;
    look_for_update(host, state, [] {}, false, steps.updater(std::nullopt));
    Updater failing = steps.updater();
    failing.check = [] { return Result<std::optional<UpdateInfo>>(fail("no network")); };
    look_for_update(host, state, [] {}, false, failing);
    EXPECT_EQ(state.load().kind, Kind::Idle);
    EXPECT_TRUE(steps.installs.lock()->empty());
}

TEST(UpdateButton, OneClickStartsOneInstallationTheWayTheWindowHosts) {
    for (const bool service_backed : {false, true}) {
        Steps steps;
        const auto state =
            std::make_shared<Guarded<HomeUpdateState>>(HomeUpdateState{.kind = Kind::Available, .info = NEWER});
        const auto repaints = std::make_shared<std::atomic<int>>(0);
        const ui::Repaint repaint = [repaints] { ++*repaints; };
        EXPECT_TRUE(start_offered_update(state, service_backed, repaint, steps.updater()));
        EXPECT_FALSE(start_offered_update(state, service_backed, repaint, steps.updater()));
        // The failure shows at once, not only at the window's next tick.
        ASSERT_TRUE(eventually([&] { return *repaints == 1; }));
        EXPECT_EQ(state->load().kind, Kind::Failed);
        EXPECT_THAT(*steps.installs.lock(), testing::ElementsAre(service_backed ? "service 0.12.0" : "here 0.12.0"));
        EXPECT_EQ(state->load().error, "could not save the update: no room");
    }
}

}  // namespace
}  // namespace tulm
