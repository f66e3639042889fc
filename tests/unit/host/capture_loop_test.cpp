#include "host/capture_loop.h"

#include <future>

#include <gtest/gtest.h>

#include "fakes/screen.h"
#include "support/connections.h"
#include "support/expect.h"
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

    Result<> run() { return capture_stream_loop(sender, true, in_flight, settings, stop.get_token(), pacing); }
    void start() {
        loop = std::async(std::launch::async, [this] { return run(); });
    }
    bool ends_well() { return loop.wait_for(PATIENCE) == std::future_status::ready && loop.get().has_value(); }

    static void change_screen() { screen().lock()->monitors[0].colour += 0x10; }
    static int copies() { return screen().lock()->gdi_copies; }
    bool sends_nothing() {
        return failed_with(channels.viewer.reader.read_message(Clock::now() + 200ms), ErrorKind::TimedOut);
    }
    void expect_picture() { EXPECT_EQ(next_message<Tiles>(channels.viewer.reader).tiles.size(), 6u); }

    ChannelPair channels;
    SharedSender sender = share_sender(std::move(channels.host.writer));
    PicturesInFlight in_flight;
    CaptureSettings settings;
    RoundPacing pacing;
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

    const int before = copies();
    change_screen();
    EXPECT_TRUE(sends_nothing());
    EXPECT_EQ(copies(), before);

    in_flight.acknowledge();
    expect_picture();
    stop.request_stop();
    EXPECT_TRUE(ends_well());
}

TEST_F(CaptureLoop, InputBringsTheNextRoundForwardAndItsFollowersUntilAPictureAnswersIt) {
    pacing = {.period = 1h, .input_delay = 1ms, .input_gap = 1ms, .input_patience = 1h};
    start();
    EXPECT_EQ(next_message<Monitors>(channels.viewer.reader).count, 1);
    expect_picture();
    in_flight.acknowledge();
    change_screen();
    EXPECT_TRUE(sends_nothing());
    settings.input.note();
    expect_picture();

    // The program that got the input has not drawn its answer yet, so the rounds after it find nothing new.
    in_flight.acknowledge();
    const int before = copies();
    settings.input.note();
    EXPECT_TRUE(eventually([&] { return copies() >= before + 2; }));
    change_screen();
    expect_picture();

    // Answered: the next change waits for the period again.
    in_flight.acknowledge();
    change_screen();
    EXPECT_TRUE(sends_nothing());
    const int answered = copies();
    EXPECT_TRUE(sends_nothing());
    EXPECT_EQ(copies(), answered);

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
