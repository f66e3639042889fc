#include "core/clipboard_sync.h"

#include "fakes/clipboard.h"
#include "support/connections.h"

namespace tulm {
namespace {

using namespace test;

class ClipboardSyncing : public testing::Test {
protected:
    ClipboardSyncing() {
        fakes::clipboard().store({.text = "from before the session"});
        sync = start_clipboard_sync(session.get_token(), share_sender(std::move(channels.viewer.writer)), 0ms);
    }

    ~ClipboardSyncing() override {
        session.request_stop();
        EXPECT_TRUE(eventually([&] { return sync.use_count() == 1; })) << "the watcher outlives its session";
    }

    static void copy(std::optional<std::string> text) { fakes::clipboard().lock()->text = std::move(text); }

    std::string next_sent() { return next_message<Clipboard>(channels.host.reader).text; }

    /// Lets a whole poll pass, then shows with a marker that nothing was sent before it.
    void expect_nothing_sent() {
        const size_t reads = fakes::clipboard().lock()->reads;
        ASSERT_TRUE(eventually([&] { return fakes::clipboard().lock()->reads >= reads + 2; }));
        const std::string marker = fmt::format("marker {}", reads);
        copy(marker);
        EXPECT_EQ(next_sent().substr(0, 100), marker);
    }

    ChannelPair channels;
    std::stop_source session;
    SharedClipboard sync;
};

TEST_F(ClipboardSyncing, SendsEachNewTextOnceIfItIsBelowTheLimit) {
    expect_nothing_sent();
    copy(std::nullopt);
    expect_nothing_sent();

    constexpr size_t LIMIT = 4 * 1024 * 1024;
    copy(std::string(LIMIT, 'x'));
    expect_nothing_sent();
    copy(std::string(LIMIT - 1, 'x'));
    EXPECT_EQ(next_sent().size(), LIMIT - 1);
    expect_nothing_sent();
}

TEST_F(ClipboardSyncing, NeitherAReceivedTextNorTheOneBeforeItGoesBack) {
    for (int i = 0; i < 20'000; ++i) apply_remote_clipboard(*sync, std::to_string(i));
    EXPECT_EQ(fakes::clipboard().lock()->text, "19999");
    expect_nothing_sent();

    apply_remote_clipboard(*sync, {"cut\0off", 7});
    expect_nothing_sent();

    fakes::clipboard().lock()->refuses_writes = true;
    apply_remote_clipboard(*sync, "never arrives");
    expect_nothing_sent();
}

}  // namespace
}  // namespace tulm
