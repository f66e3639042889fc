#include "host/admission.h"

#include <future>

#include <gmock/gmock.h>

#include "core/handshake.h"
#include "core/key_exchange.h"
#include "fakes/clipboard.h"
#include "fakes/injection.h"
#include "fakes/overlay.h"
#include "fakes/privacy.h"
#include "fakes/screen.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view TEMPORARY = "123456";
constexpr std::string_view PERMANENT = "a-permanent-one";
constexpr std::string_view WRONG = "654321";

TEST(WrongPasswordDelay, GrowsByHalfUpToTenMinutes) {
    const std::pair<uint32_t, Duration> cases[] = {{1, 2s},      {2, 3s},     {3, 4500ms},         {4, 6750ms},
                                                   {5, 10125ms}, {16, 10min}, {UINT32_MAX, 10min}, {0, 10min}};
    for (const auto& [failures, delay] : cases) EXPECT_EQ(wrong_password_delay(failures, 2s), delay) << failures;
    EXPECT_LT(wrong_password_delay(15, 2s), 10min);
}

TEST(AdmissionTurn, ComesAsSoonAsTheDelayOfAWrongPasswordCheckedMeanwhileIsOver) {
    constexpr Duration delay = 50ms;
    Watched<AdmissionQueue> admission;
    const auto [first, second] = admission.update([](AdmissionQueue& queue) {
        const AdmissionQueue::Ticket ahead = queue.enter("192.0.2.1", Clock::now(), NEVER).value().ticket;
        queue.ready(ahead);
        return std::pair(ahead, queue.enter("192.0.2.2", Clock::now(), NEVER).value().ticket);
    });
    std::optional<uint32_t> failures_seen;
    auto turn = std::async(std::launch::async, [&] {
        return when_its_turn_comes(admission, second, NEVER, [&](AdmissionQueue& queue) {
            failures_seen = queue.failures();
            (void)queue.checked(second, true, Clock::now(), delay);
        });
    });
    // Only so that the second waits behind the first when the first turns out wrong, rather than in the delay; the
    // outcome does not depend on it.
    std::this_thread::sleep_for(100ms);
    admission.update([&](AdmissionQueue& queue) { (void)queue.checked(first, false, Clock::now(), delay); });

    // Nothing changes in the queue when the delay is over: the wait must know when that is.
    EXPECT_TRUE(admission.wait([](const AdmissionQueue& queue) { return queue.waiting() == 0; }, patiently()));
    admission.update([](AdmissionQueue&) {});  // Wakes a wait that did not, so that the test ends.
    EXPECT_EQ(error_text(turn.get()), "no error");
    EXPECT_EQ(failures_seen, 1U);

    // A connection whose place a newer one has taken has no turn to wait for.
    const auto nothing = [](AdmissionQueue&) { ADD_FAILURE(); };
    EXPECT_EQ(error_text(when_its_turn_comes(admission, second, NEVER, nothing)), "a newer connection took its place");
}

TEST(AdmissionTurn, EndsWhenANewerConnectionTakesItsPlace) {
    Watched<AdmissionQueue> admission(AdmissionQueue({.overall = 1}));
    const auto waiting = admission.update([](AdmissionQueue& queue) {
        const AdmissionQueue::Ticket wrong = queue.enter("192.0.2.1", Clock::now(), NEVER).value().ticket;
        queue.ready(wrong);
        (void)queue.checked(wrong, false, Clock::now(), PATIENCE);
        return queue.enter("192.0.2.1", Clock::now(), NEVER).value().ticket;
    });
    auto turn = std::async(std::launch::async, [&] {
        return when_its_turn_comes(admission, waiting, NEVER, [](AdmissionQueue&) { ADD_FAILURE(); });
    });
    // Only so that the password waits for the delay when its place is taken; the outcome does not depend on it.
    std::this_thread::sleep_for(100ms);
    const auto newer =
        admission.update([](AdmissionQueue& queue) { return queue.enter("192.0.2.2", Clock::now(), NEVER); });
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->displaced, waiting);
    EXPECT_EQ(error_text(turn.get()), "a newer connection took its place");
}

class Admission : public FreshPc {
protected:
    /// The viewer's end of a connection, and the host's thread for it.
    struct Connection {
        ~Connection() { stream.shutdown(); }

        Result<ViewerHandshake> log_in(std::string_view password, std::string_view name = "111 222 333") const {
            return viewer_handshake(stream, password, name);
        }
        [[nodiscard]] bool ends() const { return served.wait_until(patiently()) == std::future_status::ready; }

        platform::TcpStream stream;
        std::future<void> served;
    };

    Admission() {
        host.temp_password.store(std::string(TEMPORARY));
        host.permanent_password.store(std::string(PERMANENT));
        fakes::screen().store({});
        fakes::injected().store({});
    }

    /// Its opening is due `limits.handshake` from now unless `due` says otherwise.
    Connection connect(PermissionBits perms = {}, std::optional<Instant> due = std::nullopt) {
        const StreamPair streams = stream_pair();
        auto place = WaitingPlace::take(host, "peer", due.value_or(Clock::now() + limits.handshake));
        EXPECT_TRUE(place.has_value());
        return {streams.viewer, std::async(std::launch::async, [this, place = std::move(place), stream = streams.host,
                                                                perms, limits = limits]() mutable {
                    handle_incoming_viewer(std::move(*place), stream, host, "peer", perms, limits);
                })};
    }

    std::string try_password(std::string_view password) { return error_text(connect().log_in(password)); }

    /// Goes as far as a viewer goes before it sends its password, and no further.
    static void exchange_keys(const Connection& connection, std::string_view password) {
        const KeyExchange exchange = start_key_exchange(password, ChannelRole::Viewer);
        Bytes opening{'O', 'S', 'K', 'A', 3, std::to_underlying(password_kind(password))};
        append_record(opening, exchange.message());
        must(connection.stream.write_all(opening));
        EXPECT_TRUE(must(read_record(connection.stream, patiently())).has_value());
    }

    uint64_t pending_request() {
        EXPECT_TRUE(eventually([&] { return !host.pending_approvals.lock()->empty(); }));
        return host.pending_approvals.lock()->at(0)->id;
    }

    HostState host;
    AdmissionLimits limits{.handshake = PATIENCE, .first_delay = 1ms};
};

TEST_F(Admission, EveryFifthWrongPasswordInARowChangesIt) {
    const auto guess_four_times = [&] {
        for (int guess = 0; guess < 4; ++guess) EXPECT_EQ(try_password(WRONG), "wrong code");
    };
    guess_four_times();
    EXPECT_EQ(try_password(TEMPORARY), "no error");
    guess_four_times();
    EXPECT_EQ(host.temp_password.load(), TEMPORARY);
    EXPECT_THAT(console_output(), Not(HasSubstr("password changed")));

    EXPECT_EQ(try_password("not-the-permanent-one"), "wrong code");
    EXPECT_THAT(console_output(), HasSubstr("5 wrong passwords: password changed\n[peer] rejected: wrong code\n"));
    EXPECT_NE(host.temp_password.load(), TEMPORARY);
    EXPECT_EQ(try_password(host.temp_password.load()), "no error");
}

TEST_F(Admission, TheDelayHoldsUpEveryOtherConnection) {
    // Long beside how long a connection takes, however slow the machine: the delay starts just before the guesser
    // hears its refusal.
    limits.first_delay = 2s;
    constexpr Duration REFUSAL_ON_ITS_WAY = 500ms;
    const Connection guesser = connect();
    EXPECT_EQ(error_text(guesser.log_in(WRONG)), "wrong code");
    const Instant refused = Clock::now();
    const Connection second = connect();
    EXPECT_EQ(error_text(second.log_in(TEMPORARY)), "no error");
    EXPECT_GE(Clock::now() - refused, limits.first_delay - REFUSAL_ON_ITS_WAY);
}

TEST_F(Admission, TheDelayHoldsUpTheNextCheckButNoConnection) {
    limits.first_delay = PATIENCE;
    limits.turn = 200ms;
    EXPECT_EQ(try_password(WRONG), "wrong code");
    // Its key exchange is answered at once; its password waits for the delay, and gives up first.
    const Connection second = connect();
    EXPECT_EQ(error_text(second.log_in(TEMPORARY)), "the other PC closed the connection: failed to fill whole buffer");
    ASSERT_TRUE(second.ends());
    EXPECT_THAT(console_output(), HasSubstr("[peer] session ended: the password's turn did not come in time\n"));
    EXPECT_EQ(host.admission.load().failures(), 1U);
}

TEST_F(Admission, ConnectionsThatSayNothingHoldUpNoOne) {
    const Connection silent = connect();
    const Connection silent_after_keys = connect();
    exchange_keys(silent_after_keys, TEMPORARY);
    EXPECT_EQ(try_password(TEMPORARY), "no error");
    EXPECT_EQ(silent.served.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(silent_after_keys.served.wait_for(0s), std::future_status::timeout);
}

TEST_F(Admission, WhenEveryPlaceIsTakenANewConnectionTakesThatOfTheLongestSilent) {
    host.admission.store(AdmissionQueue({.overall = 2}));
    const Connection silent = connect();
    const Connection silent_after_keys = connect();
    exchange_keys(silent_after_keys, TEMPORARY);
    EXPECT_EQ(try_password(TEMPORARY), "no error");
    EXPECT_TRUE(silent.ends());
    const Connection newer_silent = connect();
    EXPECT_EQ(try_password(TEMPORARY), "no error");
    EXPECT_TRUE(silent_after_keys.ends());
    EXPECT_EQ(newer_silent.served.wait_for(0s), std::future_status::timeout);

    const std::string displaced_line = "[peer] session ended: a newer connection took its place\n";
    const std::string output = console_output();
    EXPECT_NE(output.find(displaced_line), output.rfind(displaced_line)) << output;
}

TEST_F(Admission, APeerThatDripsBytesOrFallsSilentGuessesNothing) {
    limits.handshake = 200ms;
    const Connection dripping = connect();
    Bytes opening{'O', 'S', 'K', 'A', 3, 0};
    append_record(opening, Bytes(33, 'A'));
    for (const uint8_t& byte : opening) {
        if (!dripping.stream.write_all({&byte, 1})) break;
        dripping.served.wait_for(limits.handshake / 4);
    }
    ASSERT_TRUE(dripping.ends());
    const Connection silent = connect();
    exchange_keys(silent, WRONG);
    ASSERT_TRUE(silent.ends());
    EXPECT_THAT(console_output(), testing::MatchesRegex("(\\[peer\\] session ended: [^\n]*timed out[^\n]*\n){2}"));
    EXPECT_EQ(host.admission.load().failures(), 0U);
}

TEST_F(Admission, TheOpeningIsAwaitedOnlyUntilThePlaceIsDue) {
    // As for a viewer through the server whose pairing has taken most of the time that its place may be held: the
    // opening's own limit no longer counts from the end of the pairing.
    limits.handshake = 1h;
    const Connection silent = connect({}, Clock::now() + 200ms);
    ASSERT_TRUE(silent.ends());
    EXPECT_THAT(console_output(), testing::MatchesRegex("\\[peer\\] session ended: [^\n]*timed out[^\n]*\n"));
    EXPECT_EQ(host.admission.load().waiting(), 0U);

    // In time, it is let in as ever.
    EXPECT_EQ(error_text(connect({}, Clock::now() + PATIENCE).log_in(TEMPORARY)), "no error");
}

TEST_F(Admission, AConnectionWithoutAPlaceOrAThreadIsTurnedAway) {
    // Guesses, whose passwords wait for their turn: a silent one would give its place to the newcomer.
    std::vector<WaitingPlace> taken;
    for (size_t place = 0; place < WaitingLimits{}.per_address; ++place) {
        taken.push_back(WaitingPlace::take(host, "stranger", NEVER).value());
        host.admission.update([&](AdmissionQueue& queue) { queue.ready(taken.back().ticket()); });
    }
    std::atomic<int> served = 0;
    const auto serve = [&](WaitingPlace) { ++served; };
    EXPECT_FALSE(start_connection_thread(host, "stranger", NEVER, serve));
    const auto no_thread = [](std::move_only_function<void()>) { return false; };
    EXPECT_FALSE(start_connection_thread(host, "friend", NEVER, serve, no_thread));
    EXPECT_EQ(host.admission.load().waiting(), taken.size());
    EXPECT_EQ(served, 0);

    EXPECT_TRUE(start_connection_thread(host, "friend", NEVER, serve));
    EXPECT_TRUE(eventually([&] { return served == 1 && host.admission.load().waiting() == taken.size(); }));
}

TEST_F(Admission, TheLocalUserDecidesUnlessThePasswordIsPermanent) {
    host.ask_first = true;
    EXPECT_EQ(try_password(PERMANENT), "no error");

    for (const bool accept : {true, false}) {
        auto outcome = std::async(std::launch::async, [&] { return try_password(TEMPORARY); });
        const uint64_t request = pending_request();
        EXPECT_EQ(host.pending_approvals.lock()->at(0)->label, "111 222 333");
        EXPECT_EQ(host.session_count, 0U);
        // Neither a wake-up without an answer nor the answer to another request counts.
        host.pending_approvals.load().at(0)->answer.store(std::nullopt);
        answer_approval(host, request + 1, !accept);
        answer_approval(host, request, accept);
        EXPECT_EQ(outcome.get(), accept ? "no error" : "declined by the other PC");
    }

    limits.approval = 10ms;
    EXPECT_EQ(try_password(TEMPORARY), "declined by the other PC");
    EXPECT_TRUE(host.pending_approvals.lock()->empty());
    EXPECT_THAT(console_output(), testing::ContainsRegex("viewer [0-9.:]* declined\n\\[peer\\] disconnected\n$"));
}

TEST_F(Admission, OnlyCurrentViewersAreListedAndToldOfTheMonitors) {
    fakes::screen().lock()->monitors.resize(20);
    const Connection current = connect({std::to_underlying(Permission::Chat)});
    auto session = must(current.log_in(TEMPORARY));
    EXPECT_EQ(next_text(session.channel.reader), "Monitors { count: 16, current: 0 }");

    // A name this long loses the mark of a current viewer.
    const Connection older = connect();
    auto older_session = must(older.log_in(TEMPORARY, std::string(MAX_NAME_CHARS, 'x')));
    EXPECT_TRUE(std::holds_alternative<Tiles>(must(older_session.channel.reader.read_message(patiently()))));

    EXPECT_EQ(host.session_count, 2U);
    EXPECT_TRUE(sessions_with_permission(host, Permission::Files).empty());
    send_chat_to_viewers(host, "hello");
    EXPECT_EQ(next_message<Chat>(session.channel.reader).text, "hello");
    EXPECT_EQ(host.sessions.lock()->size(), 1U);
}

TEST_F(Admission, TheClipboardIsSentOnlyWithItsPermission) {
    const Connection forbidden = connect({PermissionBits::ALL & ~0x004});
    auto forbidden_channel = must(forbidden.log_in(TEMPORARY)).channel;
    const Connection allowed = connect();
    auto allowed_channel = must(allowed.log_in(TEMPORARY)).channel;
    (void)next_message<Tiles>(allowed_channel.reader);
    (void)next_message<Tiles>(forbidden_channel.reader);

    for (const char* secret : {"one", "two"}) {
        fakes::clipboard().lock()->text = secret;
        EXPECT_EQ(next_message<Clipboard>(allowed_channel.reader).text, secret);
    }
    disconnect_all(host);
    EXPECT_EQ(next_text(forbidden_channel.reader), "failed to fill whole buffer");
}

TEST_F(Admission, TheLastSessionToEndGivesThePcBack) {
    const auto is_taken_over = [] {
        const fakes::Privacy privacy = fakes::privacy().load();
        return privacy.cover && privacy.input_locks == 1 && !fakes::overlay_scene().lock()->empty();
    };
    const auto take_over = [](SecureWriter& writer) {
        (void)writer.send(Control{ControlCmd::BlankOn});
        (void)writer.send(Control{ControlCmd::InputLockOn});
        (void)writer.send(Draw{100, 100, 0});
        (void)writer.send(Draw{9000, 9000, 1});
    };
    const Connection first = connect();
    auto first_session = must(first.log_in(TEMPORARY));
    const Connection last = connect();
    auto last_session = must(last.log_in(TEMPORARY));
    (void)next_message<Tiles>(first_session.channel.reader);
    (void)next_message<Tiles>(last_session.channel.reader);
    take_over(first_session.channel.writer);
    ASSERT_TRUE(eventually(is_taken_over));
    first.stream.shutdown();
    ASSERT_TRUE(first.ends());
    EXPECT_TRUE(is_taken_over());

    // Whichever message is the last to be carried out, it does not outlast the session.
    for (int round = 0; round < 200; ++round) take_over(last_session.channel.writer);
    disconnect_all(host);
    ASSERT_TRUE(last.ends());
    EXPECT_FALSE(fakes::privacy().lock()->cover);
    EXPECT_EQ(fakes::privacy().lock()->input_locks, 0);
    EXPECT_TRUE(eventually([] { return fakes::overlay_scene().lock()->empty(); }));
    EXPECT_EQ(host.session_count, 0U);
    EXPECT_TRUE(host.sessions.lock()->empty());
    EXPECT_EQ(try_password(TEMPORARY), "no error");
}

TEST_F(Admission, DisconnectEndsASessionWhoseViewerHasStoppedReading) {
    const Connection connection = connect();
    auto channel = must(connection.log_in(TEMPORARY)).channel;
    (void)next_message<Tiles>(channel.reader);

    // Once its first byte is here, this send holds up both the capture loop and the message loop for good.
    auto stuck = std::async(std::launch::async, send_message, sessions_with_permission(host, Permission::Chat).at(0),
                            SessionMessage(Wallpaper{Bytes(MAX_WIRE_LEN / 2)}));
    ByteArray<1> first_byte;
    must(read_exact(connection.stream, first_byte, patiently()));
    fakes::screen().store({.monitors{{.colour = 0xFF0000}}});
    EXPECT_TRUE(eventually([] { return fakes::screen().lock()->gdi_copies > 0; }));
    must(channel.writer.write_message(Key{'A', true}));
    must(channel.writer.write_message(Control{ControlCmd::QueryPermissions}));
    must(channel.writer.send(Key{'B', true}));
    EXPECT_TRUE(eventually([] { return !fakes::injected().lock()->empty(); }));

    disconnect_all(host);
    EXPECT_TRUE(connection.ends());
    connection.stream.shutdown();
    EXPECT_THAT(fakes::injected().load(), ElementsAre("key 65 down", "key 65 up"));
    EXPECT_FALSE(stuck.get());
}

TEST_F(Admission, ACaptureErrorEndsTheSession) {
    fakes::screen().lock()->monitors[0].copy_fails = true;
    const Connection connection = connect();
    const auto session = must(connection.log_in(TEMPORARY));
    ASSERT_TRUE(connection.ends());
    EXPECT_THAT(console_output(), HasSubstr("[peer] session ended: screen capture failed: access denied\n"));
    EXPECT_EQ(host.session_count, 0U);
}

}  // namespace
}  // namespace tulm
