#include <future>
#include <set>

#include <gmock/gmock.h>

#include "base/build_settings.h"
#include "base/utility.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "fakes/files.h"
#include "fakes/process.h"
#include "fakes/services.h"
#include "fakes/system.h"
#include "platform/administration.h"
#include "platform/files.h"
#include "platform/system.h"
#include "service/locations.h"
#include "service/mirror.h"
#include "service/pipe_client.h"
#include "service/pipe_server.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using fakes::FileFault;
using fakes::FileOperation;

/// The user signed in, the administrator whose name and password that user types to elevate, and another user.
constexpr uint8_t SESSION_USER = 1;
constexpr uint8_t ADMINISTRATOR = 2;
constexpr uint8_t OTHER_USER = 3;

/// Runs `body` as the account, with or without administrator rights.
auto as_account(uint8_t account, bool administrator, auto body) {
    const fakes::RunAs as(account);
    const bool was_administrator = std::exchange(fakes::administration().lock()->is_administrator, administrator);
    const ScopeExit back([&] { fakes::administration().lock()->is_administrator = was_administrator; });
    return body();
}

/// An agent that serves the pipe, with one viewer connected.
class Pipe : public FreshPc {
protected:
    Pipe() {
        agent->pc_id = 123456789;
        agent->sessions.lock()->push_back({session_sender.sender, {}});
        spawn_pipe_server(agent);
        EXPECT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
    }

    ~Pipe() override { fakes::forget_pipes(); }

    static void sign_in_as_ordinary_user() { fakes::administration().lock()->is_administrator = false; }
    std::string next_for_viewer() { return next_text(session.viewer.reader); }

    ChannelPair session;
    const PostingSender session_sender{std::move(session.host.writer)};
    const SharedHost agent = std::make_shared<HostState>();
    HostState mirror;
};

TEST_F(Pipe, TheMirrorFollowsTheAgentButNeverLearnsThePermanentPassword) {
    agent->temp_password.store("004711");
    agent->permanent_password.store("open-sesame");
    agent->online = true;
    agent->session_count = 2;
    agent->pending_approvals.store({std::make_shared<ApprovalRequest>(7, "987 654 321")});
    for (int line = 1; line <= 150; ++line) agent->feed->lock()->add_peer_line(std::to_string(line));
    agent->feed->lock()->receiving = {"ملف.txt", 0.1F};

    EXPECT_EQ(must(poll_service_status(mirror)).version, build::VERSION);
    EXPECT_EQ(mirror.pc_id, 123456789U);
    EXPECT_EQ(mirror.session_count, 2U);
    EXPECT_TRUE(mirror.online);
    EXPECT_EQ(mirror.permanent_password.load(), "set");
    EXPECT_FALSE(as_text(must(pipe_request(PipeOp::Status))).contains("sesame"));
    EXPECT_EQ(mirror.pending_approvals.load().at(0)->label, "987 654 321");
    const SessionFeed feed = mirror.feed->load();
    EXPECT_EQ(feed.chat.front().text, "51");
    EXPECT_EQ(feed.changes, 100U);
    EXPECT_EQ(feed.receiving, (TransferProgress{"ملف.txt", 0.1F}));

    fakes::forget_pipes();
    EXPECT_FALSE(poll_service_status(mirror));
    EXPECT_FALSE(mirror.online);
    EXPECT_EQ(mirror.temp_password.load(), "004711");
}

TEST_F(Pipe, TheMirrorCountsWhatIsNewAlsoOnceTheAgentSendsOnlyItsNewest) {
    const auto add_lines = [&](int first, int last) {
        for (int line = first; line <= last; ++line) {
            agent->feed->lock()->add_peer_line(std::to_string(line));
            agent->feed->lock()->add_own_line("answer");
            agent->feed->lock()->add_event(fmt::format("file {}", line));
        }
    };
    add_lines(1, 120);
    ASSERT_TRUE(poll_service_status(mirror));
    EXPECT_EQ(mirror.feed->load().changes, 50U);
    mirror.feed->lock()->changes = 0;
    const uint64_t files_before = mirror.feed->load().events_added;

    add_lines(121, 123);
    ASSERT_TRUE(poll_service_status(mirror));
    ASSERT_TRUE(poll_service_status(mirror));
    const SessionFeed feed = mirror.feed->load();
    EXPECT_EQ(feed.chat.back().text, "answer");
    EXPECT_EQ(feed.changes, 3U);
    EXPECT_EQ(feed.events.back(), Path("file 123"));
    EXPECT_EQ(feed.events_added, files_before + 3);
}

TEST(PipeStatus, HasItsFieldsInOrderAndBelievesNoCount) {
    const Bytes reply = pipe_fields({"42", "004711", "1", "2", "1", "0", "1", "0.12", "AB-CD", "1", "7", "viewer", "1",
                                     "0", "hello", "1", "a.txt", "b.txt", "0.5"});
    const ServiceStatus status{42,
                               "004711",
                               true,
                               2,
                               true,
                               false,
                               true,
                               "0.12",
                               "AB-CD",
                               {{7, "viewer"}},
                               {{false, "hello"}},
                               {"a.txt"},
                               TransferProgress{"b.txt", 0.5F}};
    EXPECT_EQ(encode_status(status), reply);
    EXPECT_EQ(must(decode_status(reply)), status);

    const Bytes boastful = pipe_fields({"42", "", "yes", "x", "", "", "", "", "", "18446744073709551615", "7"});
    EXPECT_EQ(must(decode_status(boastful)), (ServiceStatus{.pc_id = 42, .approvals = {{7, ""}}}));
    EXPECT_FALSE(decode_status(pipe_fields({"abc"})));
}

TEST_F(Pipe, AnOrdinaryUserCanRunTheSession) {
    sign_in_as_ordinary_user();
    const auto request = std::make_shared<ApprovalRequest>(7, "viewer");
    agent->pending_approvals.store({request});
    const std::stop_token epoch = agent->disconnect_epoch.lock()->get_token();

    must(pipe_request(PipeOp::AnswerApproval, pipe_fields({"abc", "1"})));
    EXPECT_EQ(request->answer.load(), std::nullopt);
    answer_approval_via_service(7, true);
    EXPECT_EQ(request->answer.load(), true);

    send_chat_via_service("مرحبا");
    EXPECT_EQ(next_message<Chat>(session.viewer.reader).text, "مرحبا");
    new_password_via_service();
    EXPECT_EQ(agent->temp_password.load().size(), 6U);
    disconnect_all_via_service();
    EXPECT_TRUE(epoch.stop_requested());
}

TEST_F(Pipe, SettingsNeedAnAdministratorsConsent) {
    agent->ask_first = true;
    sign_in_as_ordinary_user();
    const auto change_all = [] {
        return std::array{set_ask_via_service(false), set_auto_update_via_service(false),
                          set_permanent_password_via_service("open-sesame")};
    };
    const auto changed = [&] {
        return std::array{!agent->ask_first, !ask_before_accept(), !auto_update_enabled(),
                          agent->permanent_password.load() == "open-sesame", load_permanent_password().has_value()};
    };
    EXPECT_THAT(change_all(), testing::Each(false));
    EXPECT_THAT(changed(), testing::Each(false));

    fakes::administration().lock()->elevated_program = [](std::string_view arguments) {
        const std::string_view opening = "--apply \"";
        const Path file = arguments.substr(opening.size(), arguments.size() - opening.size() - 1);
        EXPECT_FALSE(read_text(file).contains("sesame"));
        return forward_protected_setting(file) ? 0 : 1;
    };
    fakes::administration().lock()->elevated_account = ADMINISTRATOR;
    EXPECT_THAT(change_all(), testing::Each(true));
    EXPECT_THAT(changed(), testing::Each(true));
    EXPECT_TRUE(std::filesystem::is_empty(platform::temp_folder()));
}

TEST_F(Pipe, TheElevatedCopyForwardsOnlySettingsThatItsUserHandedOver) {
    const Path file = root / "request";
    const auto hand_over = [&](ByteView content, uint8_t maker) {
        std::filesystem::remove(file);
        must(as_account(maker, false, [&] { return platform::create_handover_file(file, content); }));
    };
    const auto forward = [&](const Bytes& request, uint8_t maker = SESSION_USER) {
        hand_over(platform::protect_secret(request, platform::SecretScope::Machine).value(), maker);
        return error_text(as_account(ADMINISTRATOR, true, [&] { return forward_protected_setting(file); }));
    };
    EXPECT_EQ(forward({}), "empty");
    EXPECT_EQ(forward({7}), "unknown setting");
    EXPECT_EQ(forward({5, 1, 0, 0, 0, 'x'}), "the service refused the setting");
    hand_over(as_bytes("not protected"), SESSION_USER);
    EXPECT_EQ(error_text(forward_protected_setting(file)), "could not read the setting");

    const Bytes ask_first{std::to_underlying(PipeOp::SetAsk), 1};
    EXPECT_NE(forward(ask_first, OTHER_USER), "no error");
    must(write_file(file, platform::protect_secret(ask_first, platform::SecretScope::Machine).value()));
    EXPECT_NE(error_text(forward_protected_setting(file)), "no error");
    EXPECT_FALSE(agent->ask_first);
    EXPECT_EQ(forward(ask_first), "no error");
    EXPECT_TRUE(agent->ask_first);

    hand_over(as_bytes("secret"), SESSION_USER);
    EXPECT_FALSE(as_account(OTHER_USER, false, [&] { return platform::read_handover_file(file); }));
    EXPECT_EQ(as_text(must(as_account(SESSION_USER, false, [&] { return platform::read_handover_file(file); }))),
              "secret");
}

TEST_F(Pipe, ASettingThatCannotBeStoredIsRefusedAndNotInForce) {
    ASSERT_TRUE(set_permanent_password_via_service("open-sesame"));
    const FileFault disk_full(FileOperation::Write, "");
    EXPECT_FALSE(set_ask_via_service(true));
    EXPECT_FALSE(agent->ask_first);
    EXPECT_FALSE(set_auto_update_via_service(false));
    EXPECT_FALSE(set_permanent_password_via_service("another-one"));
    EXPECT_EQ(agent->permanent_password.load(), "open-sesame");
    EXPECT_EQ(read_setting_reply(must(pipe_request(PipeOp::UpdateNow))), SettingReply::Failed);
}

TEST_F(Pipe, BadRequestsGetNoReply) {
    EXPECT_TRUE(pipe_request(PipeOp::Status, Bytes(MAX_PIPE_REQUEST)));
    EXPECT_FALSE(pipe_request(PipeOp::Status, Bytes(MAX_PIPE_REQUEST + 1)));
    EXPECT_FALSE(pipe_request(PipeOp{13}));
    EXPECT_FALSE(pipe_request(PipeOp::SendFileData, Bytes{1, 2, 3}));
    EXPECT_FALSE(pipe_request(PipeOp::SendFileEnd, Bytes{1, 2, 3, 4}));
}

/// Anybody can create the pipe's name before the agent does, here while the agent was being replaced.
TEST_F(Pipe, NothingGoesToAPipeThatTheSystemDoesNotServe) {
    fakes::forget_pipes();
    fakes::administration().lock()->another_user_serves_pipes = true;
    auto squatter = must(platform::PipeListener::create(PIPE_NAME));
    auto eavesdropping = std::async(std::launch::async, [&] {
        auto client = must(squatter.accept());
        ByteArray<1> received{};
        return must(client.read_some(received, patiently()));
    });

    EXPECT_FALSE(set_permanent_password_via_service("open-sesame"));
    EXPECT_EQ(eavesdropping.get(), 0U);
}

TEST_F(Pipe, AClientThatSendsNothingIsDropped) {
    fakes::forget_pipes();
    spawn_pipe_server(agent, {.request = 10ms});
    ASSERT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));

    auto silent = must(platform::PipeConnection::connect(PIPE_NAME));
    must(silent.write_all(Bytes{std::to_underlying(PipeOp::Status), 1, 0}));
    ByteArray<4> reply{};
    EXPECT_EQ(must(silent.read_some(reply, patiently())), 0U);
}

TEST_F(Pipe, OneConnectionTooManyIsClosedAtOnce) {
    fakes::forget_pipes();
    spawn_pipe_server(agent, {.connections = 2});
    ASSERT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));

    std::optional first = must(platform::PipeConnection::connect(PIPE_NAME));
    const auto second = must(platform::PipeConnection::connect(PIPE_NAME));
    EXPECT_FALSE(pipe_request(PipeOp::Status));
    first.reset();
    EXPECT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
}

TEST_F(Pipe, AFileIsEndedEvenWhenItCannotBeRead) {
    write_text(root / "a.txt", "abc");
    must(send_file_via_service(root / "a.txt"));
    const auto start = next_message<FileStart>(session.viewer.reader);
    EXPECT_EQ(debug_text(start), debug_text(FileStart{start.id, 3, "a.txt"}));
    EXPECT_EQ(next_for_viewer(), debug_text(FileData{start.id, {'a', 'b', 'c'}}));
    EXPECT_EQ(next_for_viewer(), debug_text(FileEnd{start.id}));

    const FileFault unreadable(FileOperation::Read, "a.txt");
    EXPECT_FALSE(send_file_via_service(root / "a.txt"));
    const uint32_t id = next_message<FileStart>(session.viewer.reader).id;
    EXPECT_EQ(next_for_viewer(), debug_text(FileEnd{id}));
}

TEST_F(Pipe, ANinthFileWaitsUntilAnotherEndsOrIsRefusedAsBusy) {
    const auto sessions = sessions_with_permission(*agent, Permission::Files);
    PipeFiles files;
    std::vector<uint32_t> open;
    while (open.size() < MAX_OPEN_TRANSFERS) open.push_back(files.start(sessions, 1, "early", patiently()).value());
    EXPECT_EQ(files.start(sessions, 1, "busy", Clock::now() + 10ms), std::nullopt);
    auto ninth = std::async(std::launch::async, [&] { return files.start(sessions, 1, "ninth", patiently()); });
    EXPECT_EQ(ninth.wait_for(50ms), std::future_status::timeout);

    EXPECT_TRUE(files.end(open[3]));
    EXPECT_FALSE(files.end(open[3]));
    EXPECT_EQ(next_message<FileEnd>(session.viewer.reader).id, open[3]);
    EXPECT_EQ(next_for_viewer(), debug_text(FileStart{ninth.get().value(), 1, "ninth"}));
}

/// Other windows' requests go on all the same, since each waits for a place only so long.
TEST_F(Pipe, AFileThatFindsNoRoomIsRefused) {
    fakes::forget_pipes();
    spawn_pipe_server(agent, {.file_room = 10ms});
    ASSERT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
    for (size_t started = 0; started < MAX_OPEN_TRANSFERS; ++started) {
        must(pipe_request(PipeOp::SendFileStart, pipe_fields({"early", "1"})));
    }
    write_text(root / "a.txt", "abc");
    EXPECT_EQ(error_text(send_file_via_service(root / "a.txt")), "the service refused the file");
}

TEST_F(Pipe, FilesOfAWindowThatDiedDoNotBlockTheSession) {
    const auto sessions = sessions_with_permission(*agent, Permission::Files);
    PipeFiles files(5ms);
    std::vector<uint32_t> started;
    while (started.size() <= MAX_OPEN_TRANSFERS)
        started.push_back(files.start(sessions, 1, "abandoned", patiently()).value());
    EXPECT_FALSE(files.send(next_message<FileEnd>(session.viewer.reader).id, {}));
}

/// As when the viewer has stopped reading, and a file's start waits for it. Chat lines only queue.
TEST_F(Pipe, ARequestThatIsHeldUpGivesUpItsPlaceInTime) {
    fakes::forget_pipes();
    spawn_pipe_server(agent, {.connections = 1, .handling = 200ms, .handlers = 2});
    ASSERT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
    const SharedSender viewer = agent->sessions.load().at(0).sender;
    std::optional held = viewer->writer.lock();

    EXPECT_FALSE(pipe_request(PipeOp::SendFileStart, pipe_fields({"held up", "1"})));
    EXPECT_TRUE(pipe_request(PipeOp::Status));
    // The work that is held up is bounded too.
    EXPECT_FALSE(pipe_request(PipeOp::SendFileStart, pipe_fields({"held up too", "1"})));
    EXPECT_FALSE(pipe_request(PipeOp::Status));

    held.reset();
    std::set<std::string> sent;
    for (int line = 0; line < 2; ++line) sent.insert(next_message<FileStart>(session.viewer.reader).name);
    EXPECT_EQ(sent, (std::set<std::string>{"held up", "held up too"}));
    EXPECT_TRUE(eventually([] { return pipe_request(PipeOp::Status).has_value(); }));
}

/// Its own thread stays free for the user, and for the next request.
TEST_F(Pipe, TheWindowWaitsForAnAgentThatDoesNotAnswerOnlyForAWhile) {
    fakes::forget_pipes();
    auto mute = must(platform::PipeListener::create(PIPE_NAME));
    auto agent_side = std::async(std::launch::async, [&] {
        auto ignored = must(mute.accept());
        must(read_pipe_bytes(ignored, sizeof(PipeOp) + sizeof(uint32_t), patiently()));
        auto answered = must(mute.accept());
        must(read_pipe_bytes(answered, sizeof(PipeOp) + sizeof(uint32_t), patiently()));
        std::this_thread::sleep_for(20ms);
        Bytes reply;
        append_record(reply, as_bytes("late"));
        must(answered.write_all(reply));
    });
    EXPECT_TRUE(failed_with(pipe_request(PipeOp::Status, {}, 50ms), ErrorKind::TimedOut));
    EXPECT_EQ(as_text(must(pipe_request(PipeOp::Status, {}, 1h))), "late");
    agent_side.get();
}

TEST_F(Pipe, TheWindowMakesWayOnlyForANewerCopyThatStarted) {
    EXPECT_FALSE(start_newer_installed_copy(mirror, {.version = "99"}));
    fakes::install_program(installed_program_path(), "exit 0");
    EXPECT_FALSE(start_newer_installed_copy(mirror, {.version = std::string(build::VERSION)}));
    mirror.session_count = 1;
    EXPECT_FALSE(start_newer_installed_copy(mirror, {.version = "99"}));
    mirror.session_count = 0;
    EXPECT_TRUE(start_newer_installed_copy(mirror, {.version = "99"}));
}

}  // namespace
}  // namespace tulm
