#include "host/capture_loop.h"

#include <future>

#include <gtest/gtest.h>

#include "fakes/screen.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using fakes::screen;

class CaptureLoop : public FreshPc {
protected:
    CaptureLoop() { screen().store({}); }
    ~CaptureLoop() override {
        stop.request_stop();
        if (loop.valid()) loop.wait();
        screen().store({});
    }

    Result<> run() { return capture_stream_loop(sender, true, in_flight, settings, stop.get_token()); }
    void start() {
        loop = std::async(std::launch::async, [this] { return run(); });
    }
    bool ends_well() { return loop.wait_for(PATIENCE) == std::future_status::ready && loop.get().has_value(); }

    static void change_screen() { screen().lock()->monitors[0].colour += 0x10; }
    void expect_picture() { EXPECT_EQ(next_message<Tiles>(channels.viewer.reader).tiles.size(), 6u); }

    ChannelPair channels;
    SharedSender sender = share_sender(std::move(channels.host.writer));
    PicturesInFlight in_flight;
    CaptureSettings settings;
    std::stop_source stop;
    std::future<Result<>> loop;
};

TEST_F(CaptureLoop, HoldsStillAtTwoPicturesUntilAnAckOrTheStop) {
    in_flight.acknowledge();  // Earns no credit.
    start();
    EXPECT_EQ(next_message<Monitors>(channels.viewer.reader).count, 1);
    expect_picture();
    change_screen();
    expect_picture();

    const int copies = screen().lock()->gdi_copies;
    change_screen();
    EXPECT_TRUE(failed_with(channels.viewer.reader.read_message(Clock::now() + 200ms), ErrorKind::TimedOut));
    EXPECT_EQ(screen().lock()->gdi_copies, copies);

    in_flight.acknowledge();
    expect_picture();
    stop.request_stop();
    EXPECT_TRUE(ends_well());
}

TEST_F(CaptureLoop, EndsQuietlyWhenASendFails) {
    channels.streams.host.shutdown();
    start();
    EXPECT_TRUE(ends_well());
}

TEST_F(CaptureLoop, NeedsAMonitor) {
    screen().store({.listing_fails = true});
    EXPECT_EQ(error_text(run()), "could not list monitors: no display");
    screen().store({.monitors = {}});
    EXPECT_EQ(error_text(run()), "no monitor found");
}

}  // namespace
}  // namespace tulm
