#include "core/audio.h"

#include <numeric>

#include "core/playback_queue.h"
#include "fakes/audio.h"
#include "media/adpcm.h"
#include "support/allocations.h"
#include "support/connections.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;
using fakes::Sound;
using fakes::sound;

std::vector<int16_t> ramp(int16_t first, size_t count) {
    std::vector<int16_t> samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

TEST(PlaybackQueue, BuildsUpALeadWheneverTheDeviceHasRunDry) {
    PlaybackQueue queue;
    queue.append(ramp(0, 959));
    EXPECT_FALSE(queue.next_buffer(false));
    queue.append(ramp(959, 1));
    EXPECT_EQ(queue.next_buffer(false).value().front(), 0);
    EXPECT_EQ(queue.next_buffer(true).value().front(), 320);
    EXPECT_FALSE(queue.next_buffer(false));
    EXPECT_EQ(queue.next_buffer(true).value().back(), 959);
    EXPECT_FALSE(queue.next_buffer(true));
}

TEST(PlaybackQueue, SkipsABacklogOfMoreThanAThirdOfASecond) {
    for (const auto& [queued, first_played] : {std::pair{5333, 0}, {5334, 5334 - 960}, {30'000, 30'000 - 960}}) {
        PlaybackQueue queue;
        queue.append(ramp(0, queued));
        EXPECT_EQ(queue.next_buffer(true).value().front(), first_played);
    }
}

TEST(VoicePackets, ALongOneTakesNoMoreRoomThanWhatIsKeptOfIt) {
    // What the queue keeps, and a little more for decoding. The packet's samples alone would take 16 MiB.
    constexpr size_t ROOM = 256 * 1024;
    const Bytes packet = noise(4 * 1024 * 1024);
    const std::vector<int16_t> whole = adpcm_decode(packet);

    VoiceCall call;
    call.speakers = VoiceCall::Playback{std::make_shared<Guarded<PlaybackQueue>>(), {}};
    EXPECT_LT(allocation_peak([&] { adpcm_decode_packet(call, packet); }), ROOM);
    EXPECT_EQ(call.speakers->samples->lock()->next_buffer(true).value().front(), whole.end()[-960]);
}

class Calls : public testing::Test {
protected:
    Calls() { sound().store({}); }
    ~Calls() override {
        EXPECT_TRUE(sound_becomes([](const Sound& now) { return now.open_devices == 0; })) << "a device stays open";
    }

    static bool sound_becomes(auto condition) { return sound().wait(condition, patiently()); }
    static void speak(std::vector<int16_t> samples) {
        sound().update([&](Sound& now) { now.recorded.push_back(std::move(samples)); });
    }

    ChannelPair channels;
    const SharedSender sender = share_sender(std::move(channels.viewer.writer));
};

TEST_F(Calls, WhatTheMicrophoneHearsReachesTheSpeakersUnlessMuted) {
    VoiceCall call = start_speakers(PATIENCE);
    *call.mute = true;
    ASSERT_TRUE(start_microphone(call, sender, PATIENCE));
    ASSERT_TRUE(start_microphone(call, sender, PATIENCE));
    EXPECT_EQ(sound().load().open_devices, 2);

    speak(ramp(-999, 320));
    speak({});
    ASSERT_TRUE(sound_becomes([](const Sound& now) { return now.recorded.empty(); }));
    *call.mute = false;
    for (int packet = 0; packet < 3; ++packet) {
        speak(ramp(1000, 320));
        adpcm_decode_packet(call, next_message<Voice>(channels.host.reader).data);
    }
    ASSERT_TRUE(sound_becomes([](const Sound& now) { return !now.played.empty(); }));
    EXPECT_EQ(sound().load().played, adpcm_decode(adpcm_encode(ramp(1000, 320))));
}

TEST_F(Calls, ACallThatIsOverwrittenEnds) {
    VoiceCall call = start_speakers(PATIENCE);
    call = start_speakers(PATIENCE);
    EXPECT_TRUE(sound_becomes([](const Sound& now) { return now.closed_devices == 1 && now.open_devices == 1; }));
}

TEST_F(Calls, ACallGoesOnWithoutDevices) {
    sound().store({.has_microphone = false, .has_speakers = false});
    VoiceCall call = start_speakers(PATIENCE);
    EXPECT_FALSE(call.speakers);
    EXPECT_FALSE(start_microphone(call, sender, PATIENCE));
    adpcm_decode_packet(call, adpcm_encode(ramp(0, 320)));
}

TEST_F(Calls, AMicrophoneThatOpensTooLateIsClosedAgain) {
    sound().store({.opening_hangs = true});
    VoiceCall call;
    EXPECT_FALSE(start_microphone(call, sender, 1ms));
    sound().store({.opening_hangs = false});
    EXPECT_TRUE(sound_becomes([](const Sound& now) { return now.closed_devices == 1; }));
}

}  // namespace
}  // namespace tulm
