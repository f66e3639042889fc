#include "home/host_control.h"

#include <atomic>

#include <gmock/gmock.h>

#include "core/settings.h"
#include "fakes/services.h"
#include "service/pipe_client.h"
#include "service/pipe_server.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::StartsWith;

enum class Mode { InProcess, ServiceBacked };

/// The same actions on a host with one viewer, taken either in this process or through the agent's pipe.
class Controls : public FreshPc, public testing::WithParamInterface<Mode> {
protected:
    Controls() {
        host->pc_id = 123456789;
        host->sessions.lock()->push_back({session_sender.sender, {}});
        if (GetParam() == Mode::InProcess) {
            control = in_process_control(host);
        } else {
            spawn_pipe_server(host);
            EXPECT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
            control = service_control(mirror, failed, [repaints = repaints] { ++*repaints; });
        }
    }

    ~Controls() override { fakes::forget_pipes(); }

    ChannelPair session;
    const PostingSender session_sender{std::move(session.host.writer)};
    const SharedHost host = std::make_shared<HostState>();
    const SharedHost mirror = std::make_shared<HostState>();
    const FailedSends failed = std::make_shared<Guarded<std::vector<std::string>>>();
    /// Shared with the sending threads, which may outlive the test.
    const std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<HostControl> control;
};

INSTANTIATE_TEST_SUITE_P(Modes, Controls, testing::Values(Mode::InProcess, Mode::ServiceBacked));

TEST_P(Controls, ReachTheHostAndItsViewer) {
    host->temp_password.store("000000");
    control->new_temp_password();
    EXPECT_TRUE(eventually([&] { return host->temp_password.load() != "000000"; }));

    const auto waiting = std::make_shared<ApprovalRequest>(7, "987 654 321");
    host->pending_approvals.store({waiting});
    control->answer_approval(ApprovalRequest(7, "987 654 321"), false);
    EXPECT_EQ(waiting->answer.load(), false);

    control->send_chat("مرحبا");
    EXPECT_EQ(next_message<Chat>(session.viewer.reader).text, "مرحبا");
    EXPECT_THAT(host->feed->lock()->chat, ElementsAre(ChatLine{true, "مرحبا"}));

    write_text(root / "note.txt", "four");
    control->send_file(root / "note.txt");
    const auto start = next_message<FileStart>(session.viewer.reader);
    EXPECT_EQ(start.name, "note.txt");
    EXPECT_EQ(start.size, 4U);
    (void)next_message<FileEnd>(session.viewer.reader);
    EXPECT_TRUE(failed->load().empty());

    const std::stop_token epoch = host->disconnect_epoch.lock()->get_token();
    control->disconnect_all();
    EXPECT_TRUE(epoch.stop_requested());
}

TEST_P(Controls, SettingsReachTheHostAndItsFiles) {
    host->ask_first = true;
    EXPECT_TRUE(control->set_ask(false));
    EXPECT_FALSE(host->ask_first);
    EXPECT_FALSE(ask_before_accept());

    EXPECT_TRUE(control->set_auto_update(false));
    EXPECT_FALSE(auto_update_enabled());

    ASSERT_TRUE(control->set_permanent_password("open-sesame").has_value());
    EXPECT_EQ(host->permanent_password.load(), "open-sesame");
    EXPECT_EQ(load_permanent_password(), "open-sesame");
    ASSERT_TRUE(control->set_permanent_password(std::nullopt).has_value());
    EXPECT_EQ(host->permanent_password.load(), std::nullopt);
}

class ServiceControl : public FreshPc {
protected:
    ~ServiceControl() override { fakes::forget_pipes(); }

    const SharedHost agent = std::make_shared<HostState>();
    const SharedHost mirror = std::make_shared<HostState>();
    const FailedSends failed = std::make_shared<Guarded<std::vector<std::string>>>();
    const std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
    const std::unique_ptr<HostControl> control =
        service_control(mirror, failed, [repaints = repaints] { ++*repaints; });
};

TEST_F(ServiceControl, ARefusedSettingSpringsBackAndAFileThatCannotBeSentSaysWhy) {
    mirror->ask_first = true;
    EXPECT_FALSE(control->set_ask(false));  // no agent at all
    EXPECT_TRUE(mirror->ask_first);

    spawn_pipe_server(agent);
    ASSERT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
    fakes::administration().lock()->is_administrator = false;  // and the user declines Windows' question
    EXPECT_FALSE(control->set_ask(false));
    EXPECT_TRUE(mirror->ask_first);
    EXPECT_FALSE(control->set_permanent_password("open-sesame").has_value());

    control->send_file(root / "missing.txt");
    ASSERT_TRUE(eventually([&] { return *repaints == 1; }));
    EXPECT_THAT(failed->load(), ElementsAre(StartsWith("✗ missing.txt: ")));
}

}  // namespace
}  // namespace tulm
