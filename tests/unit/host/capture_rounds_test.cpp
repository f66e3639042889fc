#include "host/capture_rounds.h"

#include <set>

#include <gtest/gtest.h>

#include "base/text.h"
#include "fakes/h264.h"
#include "fakes/screen.h"
#include "host/monitors.h"
#include "media/canvas.h"
#include "platform/system.h"
#include "support/expect.h"
#include "support/fresh_pc.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;
using fakes::Duplication;
using fakes::screen;

constexpr Rect LEFT{-200, -40, 200, 100}, MAIN{0, 0, 320, 200}, RIGHT{320, 0, 130, 150};

/// Runs rounds one after the other by a clock of its own, and shows their pictures as a viewer would.
class Capture : public FreshPc {
protected:
    Capture() {
        screen().store({.monitors = {{.area = LEFT, .colour = 0xC82828},
                                     {.area = MAIN, .primary = true, .colour = 0x28A046},
                                     {.area = RIGHT, .colour = 0x2850C8}}});
        fakes::video_codecs().store({});
    }
    ~Capture() override {
        screen().store({});
        fakes::video_codecs().store({});
    }

    Result<CaptureRound> try_round(Duration lateness = 0ms) {
        if (!rounds) rounds.emplace(must(monitor_by_index(0)), viewer_v2, settings, for_machine);
        now += ROUND_PERIOD;
        return rounds->run_round(now - lateness, now);
    }

    /// What the next round sends, such as "screen 1 of 3, 4 tiles 200x100" or "key video 320x200".
    std::string next() {
        last = must(try_round());
        std::vector<std::string> sent;
        if (last.monitors) sent.push_back(fmt::format("screen {} of {}", last.monitors->current, last.monitors->count));
        if (last.picture) sent.push_back(show(*last.picture));
        return join(sent, ", ");
    }

    std::string show(const SessionMessage& picture) {
        if (const auto* const tiles = std::get_if<Tiles>(&picture)) {
            must(apply_tiles(*canvas.lock(), tiles->width, tiles->height, tiles->tiles));
            return fmt::format("{} tiles {}x{}", tiles->tiles.size(), tiles->width, tiles->height);
        }
        const auto& video = std::get<Video>(picture);
        EXPECT_TRUE(decode_video_frame(decoder, canvas, video.width, video.height, video.data));
        return fmt::format("{}video {}x{}", fakes::is_key_frame(video.data) ? "key " : "", video.width, video.height);
    }

    int rounds_until_silence() {
        int count = 0;
        while (count < 100 && !next().empty()) ++count;
        return count;
    }

    bool shows(int x, int y, Rgba colour) { return is_near(canvas.lock()->picture.at(x, y), colour); }
    static void change_main_monitor(Point dot) { screen().lock()->monitors[1].white_dots.push_back(dot); }
    static void set_duplication(Duplication state) { screen().lock()->duplication = state; }

    CaptureSettings settings;
    bool viewer_v2 = true;
    bool for_machine = false;
    Instant now;
    std::optional<CaptureRounds> rounds;
    CaptureRound last;
    DecoderSlot decoder;
    Guarded<FrameCanvas> canvas;
};

TEST_F(Capture, SendsThePrimaryMonitorAndThenOnlyWhatChanges) {
    EXPECT_EQ(next(), "screen 0 of 3, 6 tiles 320x200");
    EXPECT_TRUE(shows(319, 199, GREEN));
    EXPECT_EQ(settings.shared_rect.load(), MAIN);

    settings.key_frame_request = true;
    EXPECT_EQ(next(), "");
    EXPECT_EQ(last.length, ROUND_PERIOD);
    EXPECT_TRUE(settings.key_frame_request);
    change_main_monitor({300, 150});
    EXPECT_EQ(next(), "1 tiles 320x200");
    EXPECT_EQ(next(), "");
}

TEST_F(Capture, FollowsTheSelectionWithThePrimaryMonitorFirst) {
    settings.selection = 1;
    EXPECT_EQ(next(), "screen 1 of 3, 2 tiles 200x100");
    EXPECT_EQ(settings.shared_rect.load(), LEFT);
    settings.selection = 7;
    EXPECT_EQ(next(), "screen 7 of 3, 4 tiles 130x150");
    EXPECT_EQ(settings.shared_rect.load(), RIGHT);

    screen().lock()->listing_fails = true;
    settings.selection = 0;
    EXPECT_EQ(next(), "4 tiles 130x150");
    screen().lock()->listing_fails = false;
    EXPECT_EQ(next(), "");
}

TEST_F(Capture, AnOlderViewerIsNotToldOfMonitors) {
    viewer_v2 = false;
    EXPECT_EQ(next(), "6 tiles 320x200");
}

TEST_F(Capture, ComposesAllScreensEvenIfTheyAreChosenBeforeTheFirstRound) {
    settings.selection = ALL_SCREENS;
    EXPECT_EQ(next(), "screen 255 of 3, 12 tiles 650x240");
    EXPECT_EQ(settings.shared_rect.load(), (Rect{-200, -40, 650, 240}));
    EXPECT_TRUE(shows(0, 0, RED) && shows(300, 239, GREEN) && shows(649, 60, BLUE));
    EXPECT_TRUE(shows(0, 239, OPAQUE_BLACK) && shows(300, 0, OPAQUE_BLACK) && shows(649, 239, OPAQUE_BLACK));
    EXPECT_TRUE(screen().lock()->duplication_attempts.empty());

    screen().lock()->monitors[0].copy_fails = true;
    next();
    EXPECT_TRUE(shows(0, 0, OPAQUE_BLACK) && shows(300, 239, GREEN));
    screen().lock()->listing_fails = true;
    EXPECT_EQ(next(), "");
    EXPECT_EQ(last.length, 200ms);
}

TEST_F(Capture, TheSharedRectangleFollowsANewResolution) {
    next();
    screen().lock()->monitors[1].area = {0, 0, 128, 100};
    EXPECT_EQ(next(), "1 tiles 128x100");
    EXPECT_EQ(settings.shared_rect.load(), (Rect{0, 0, 128, 100}));
}

TEST_F(Capture, EachQualityLevelSendsAWholePictureOfItsOwnSize) {
    viewer_v2 = false;
    screen().lock()->monitors[1].area = {0, 0, 2047, 31};
    const auto at_each_level = [&] {
        std::vector<std::string> sent;
        for (const auto level : {QualityLevel::Fast, QualityLevel::Balanced, QualityLevel::Best}) {
            settings.quality = level;
            sent.push_back(next());
        }
        return join(sent, "; ");
    };
    EXPECT_EQ(at_each_level(), "8 tiles 1023x15; 8 tiles 1023x15; 16 tiles 2047x31");
    settings.video = true;
    EXPECT_EQ(at_each_level(), "key video 1022x14; key video 2046x30; key video 2046x30");
    const std::vector<platform::H264Settings> opened{
        {{1022, 14}, 20, 1'500'000, 55}, {{2046, 30}, 20, 4'000'000, 70}, {{2046, 30}, 20, 8'000'000, 85}};
    EXPECT_EQ(fakes::video_codecs().lock()->encoders_opened, opened);
}

class VideoCapture : public Capture, public testing::WithParamInterface<Duplication> {};

TEST_P(VideoCapture, AChangeIsFollowedByElevenMorePicturesAndAKeyFrameByNone) {
    settings.video = true;
    set_duplication(GetParam());
    EXPECT_EQ(next(), "screen 0 of 3, key video 320x200");
    EXPECT_EQ(rounds_until_silence(), 11);

    change_main_monitor({1, 1});
    set_duplication(GetParam());
    EXPECT_EQ(next(), "video 320x200");
    EXPECT_EQ(rounds_until_silence(), 11);

    settings.key_frame_request = true;
    EXPECT_EQ(next(), "key video 320x200");
    EXPECT_EQ(last.length, ROUND_PERIOD);
    EXPECT_EQ(next(), "");
    EXPECT_TRUE(shows(100, 100, GREEN) && !shows(1, 1, GREEN));
    EXPECT_EQ(fakes::video_codecs().lock()->encoders_opened.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ByGdiAndByDuplication, VideoCapture,
                         testing::Values(Duplication::Unsupported, Duplication::Presented));

TEST_F(Capture, WithoutAnEncoderItGoesOnWithAllTilesAtOnce) {
    next();
    fakes::video_codecs().lock()->has_encoder = false;
    settings.video = true;
    change_main_monitor({1, 1});
    EXPECT_EQ(next(), "");
    EXPECT_EQ(last.length, 0ms);
    EXPECT_FALSE(settings.video);
    EXPECT_EQ(next(), "6 tiles 320x200");
}

TEST_F(Capture, AFailureOfTheEncoderOrOfGdiEndsTheSession) {
    settings.video = true;
    fakes::video_codecs().lock()->encoding_fails = true;
    EXPECT_EQ(error_text(try_round()), "the encoder broke down");
    screen().lock()->monitors[1].copy_fails = true;
    EXPECT_EQ(error_text(try_round()), "screen capture failed: access denied");
    EXPECT_EQ(screen().lock()->desktop_switches, 0);
}

TEST_F(Capture, ForTheMachineItFollowsTheInputDesktopAndWaitsForTheScreen) {
    for_machine = true;
    next();
    screen().lock()->monitors[1].copy_fails = true;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(next(), "");
    EXPECT_EQ(last.length, 200ms);
    EXPECT_EQ(screen().lock()->desktop_switches, 1);

    screen().lock()->monitors[1].copy_fails = false;
    screen().lock()->first_handle = 500;
    change_main_monitor({1, 1});
    EXPECT_EQ(next(), "");
    EXPECT_EQ(screen().lock()->desktop_switches, 2);
    EXPECT_EQ(next(), "1 tiles 320x200");
}

TEST_F(Capture, DuplicationWaitsOutTheRoundAndLeavesOnlyTheFirstPictureToGdi) {
    set_duplication(Duplication::Idle);
    EXPECT_EQ(next(), "screen 0 of 3, 6 tiles 320x200");
    EXPECT_EQ(next(), "");
    EXPECT_EQ(last.length, 0ms);
    for (const auto& [lateness, timeout] : {std::pair{0us, 50ms}, {12'500us, 37ms}, {80'000us, 1ms}}) {
        must(try_round(lateness));
        EXPECT_EQ(screen().lock()->last_timeout, timeout);
    }

    change_main_monitor({1, 1});
    set_duplication(Duplication::Presented);
    EXPECT_EQ(next(), "1 tiles 320x200");
    EXPECT_EQ(screen().lock()->gdi_copies, 1);
}

TEST_F(Capture, DuplicationIsTriedAgainAfterThreeSecondsAndForAnotherMonitor) {
    const auto attempts = [] { return screen().lock()->duplication_attempts; };
    set_duplication(Duplication::Presented);
    next();
    set_duplication(Duplication::Lost);
    change_main_monitor({1, 1});
    EXPECT_EQ(next(), "1 tiles 320x200");

    set_duplication(Duplication::Idle);
    now += 3s - 2 * ROUND_PERIOD;
    next();
    EXPECT_EQ(attempts().size(), 1u);
    next();
    now += 4s;
    next();
    settings.selection = 1;
    next();
    EXPECT_EQ(attempts(), (std::vector<Point>{{0, 0}, {0, 0}, {-200, -40}}));
}

TEST_F(Capture, DuplicationCanBeSwitchedOff) {
    platform::set_env_var("OSKATULM_NO_DXGI", "");
    next();
    EXPECT_TRUE(screen().lock()->duplication_attempts.empty());
}

TEST_F(Capture, TwoFramesServeAllRounds) {
    screen().lock()->monitors[1].area = {0, 0, 2000, 16};
    ScreenSource source(must(monitor_by_index(0)), false);
    PictureCoder coder(settings);
    std::set<const uint8_t*> memory;
    for (int round = 0; round < 8; ++round) {
        change_main_monitor({10 * round, 0});
        must(source.grab({now, 1ms}, coder.current_frame()));
        memory.insert(coder.current_frame().pixels.data());
        EXPECT_TRUE(
            must(round < 4 ? coder.code_as_tiles(QualityLevel::Fast) : coder.code_as_video(QualityLevel::Fast, false)));
    }
    EXPECT_EQ(memory.size(), 2u);
}

}  // namespace
}  // namespace tulm
