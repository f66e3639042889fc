// Presence and wake-up, against a server that follows the test's script.
#include "home/presence.h"

#include <atomic>

#include <gmock/gmock.h>

#include "core/data_folder.h"
#include "net/scripted_server.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

class Presence : public FreshPc {
protected:
    static void store_book(std::string_view text) { write_text(data_dir() / "book.txt", text); }

    void refresh_in_background() {
        round_ = in_background([this] { refresh_presence(online, [this] { ++repaints; }); });
    }
    void round_ends() { round_.get(); }

    const ScriptedServer server;
    Guarded<OnlineMap> online;
    std::atomic<int> repaints = 0;

private:
    std::future<void> round_;
};

TEST_F(Presence, AsksAboutEverySavedNumberAndPairsTheFlagsInOrder) {
    EXPECT_THAT(presence_numbers(std::vector<BookEntry>{{.id = "123456789"},
                                                        {.id = "+42"},
                                                        {.id = "012345678"},
                                                        {.id = "192.168.1.20"},
                                                        {.id = "18446744073709551616"},
                                                        {.id = "123456789"}}),
                ElementsAre(123456789u, 42u, 12345678u, 123456789u));

    store_book("123456789\tHome\t\t9\n012345678\t\t\t8\nPC-7\t\t\t7\n123456789\tcopy\t\t6\n");
    refresh_in_background();
    server.answer("ONLINE 123456789 12345678 123456789", "ONLINE 0 1 1");
    round_ends();
    EXPECT_THAT(*online.lock(), ElementsAre(Pair(12345678u, true), Pair(123456789u, true)));
    EXPECT_EQ(repaints, 1);
}

TEST_F(Presence, WithoutAnAnswerTheLastKnownStateStays) {
    online.store({{7, true}});
    store_book("111111111\t\t\t1\n222222222\t\t\t2\n");
    for (const std::string_view reply : {"ONLINE 1", "ONLINE 1 0 1", "ONLINE", "WAKE OK 1"}) {
        refresh_in_background();
        server.answer("ONLINE 222222222 111111111", reply);
        round_ends();
    }
    refresh_in_background();
    server.expect("ONLINE 222222222 111111111").close();
    round_ends();
    EXPECT_THAT(*online.lock(), ElementsAre(Pair(7u, true)));
    EXPECT_EQ(repaints, 0);
}

TEST_F(Presence, AnEmptyBookAsksNothingAndEmptiesTheMap) {
    online.store({{7, true}});
    // No server is asked: were it, the round would wait for it in vain.
    refresh_presence(online, [this] { ++repaints; });
    EXPECT_TRUE(online.lock()->empty());
    EXPECT_EQ(repaints, 1);
}

TEST_F(Presence, AWakeUpShowsTheServersReasonOrThatItFailed) {
    const std::pair<std::string_view, TextKey> replies[] = {
        {"WAKE OK 3", TextKey::WakeSent},
        {"WAKE OK 0", TextKey::WakeSent},
        {"WAKE ERR online", TextKey::WakeAlreadyOn},
        {"WAKE ERR unknown", TextKey::WakeUnknownCard},
        {"WAKE ERR no-helper", TextKey::WakeNoNeighbour},
        {"WAKE ERR offline", TextKey::WakeFailed},
        {"WAKE ERR", TextKey::WakeFailed},
        {"LATER", TextKey::WakeFailed},
    };
    Guarded<uint8_t> notice(NO_WAKE_NOTICE);
    const auto taken = [&] { return static_cast<TextKey>(notice.exchange(NO_WAKE_NOTICE)); };
    for (const auto& [reply, key] : replies) {
        auto worker = in_background([&] { wake_request_worker(notice, 123456789); });
        server.answer("WAKE 123456789", reply);
        worker.get();
        EXPECT_EQ(taken(), key) << reply;
        EXPECT_EQ(notice.load(), NO_WAKE_NOTICE);
    }
    auto dropped = in_background([&] { wake_request_worker(notice, 5); });
    server.expect("WAKE 5").close();
    dropped.get();
    EXPECT_EQ(taken(), TextKey::WakeFailed);
}

}  // namespace
}  // namespace tulm::test
