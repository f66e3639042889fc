#include "viewer/keyhook.h"

#include "fakes/keyboard_hook.h"
#include "viewer_fixture.h"

namespace tulm::test {
namespace {

constexpr uint16_t LEFT_ALT = 0xA4;
constexpr uint16_t TAB = 0x09;
constexpr uint16_t ESCAPE = 0x1B;

class KeyHook : public ViewerTest {
protected:
    KeyHook() {
        open();
        app->keys.set_key_capture(Capture::AllKeys);
    }

    static bool type(uint16_t vk, bool down) { return fakes::offer_key({vk, down, false, true}); }

    void miss(uint8_t vk, bool pressed, platform::Modifiers modifiers = {}) {
        app->keys.forward_missed_key({platform::KeyCode{vk}, pressed, modifiers}, now);
    }
};

TEST_F(KeyHook, TakesOnlyRealKeysMeantForThisWindow) {
    EXPECT_TRUE(type(LEFT_ALT, true) && type(TAB, true) && type(TAB, false));
    EXPECT_FALSE(fakes::offer_key({.vk = 'A', .down = true, .injected = true, .own_window_in_front = true}));
    EXPECT_FALSE(fakes::offer_key({.vk = 'A', .down = true, .own_window_in_front = false}));
    app->keys.set_key_capture(Capture::AllButEscape);
    EXPECT_FALSE(type(ESCAPE, true));
    EXPECT_EQ(sent(), "+A4; +09; -09");

    app->keys.set_key_capture(Capture::Off);
    app->keys.set_key_capture(Capture::Off);
    EXPECT_FALSE(type(LEFT_ALT, false));
    miss('A', true);
    EXPECT_EQ(sent(), "-A4");
}

TEST_F(KeyHook, KeysThatSlipPastTheHookAreSentWithTheirModifiers) {
    miss('A', true, {.ctrl = true, .alt = true});
    miss('A', false, {.ctrl = true, .alt = true});
    miss(0x7C, true);  // F13
    EXPECT_EQ(sent(), "+11; +12; +41; -41; -12; -11");

    miss('B', true, {.shift = true});
    miss('B', false);
    EXPECT_EQ(sent(), "+10; +42; -10; -42") << "Shift was let go first";
}

TEST_F(KeyHook, ADroppedHookIsInstalledAgainAtMostOnceASecond) {
    const int before = fakes::hooks_installed();
    for (const Duration pause : {0ms, 500ms, 500ms, 1ms}) {
        now += pause;
        miss(0x7C, true);
    }
    EXPECT_EQ(fakes::hooks_installed() - before, 2);
    EXPECT_TRUE(type(TAB, true));
}

TEST_F(KeyHook, CaptureIsOffWheneverTheKeysAreNeededHere) {
    const std::function<void(ViewerApp&)> reasons[]{
        [](ViewerApp& a) { a.chat_input.focused = true; },        [](ViewerApp& a) { a.controls.view_only = true; },
        [](ViewerApp& a) { a.parts.restart_dialog_open = true; }, [](ViewerApp& a) { a.parts.run_dialog_open = true; },
        [](ViewerApp& a) { a.annot.text_entry = TextEntry{}; },   [](ViewerApp& a) { a.identity_warning = ""; },
        [](ViewerApp& a) { a.peer.connected = false; },
    };
    for (const auto& reason : reasons) {
        open();
        EXPECT_EQ(wanted_capture(*app, true), Capture::AllKeys);
        EXPECT_EQ(wanted_capture(*app, false), Capture::Off);
        reason(*app);
        EXPECT_EQ(wanted_capture(*app, true), Capture::Off);
    }
}

}  // namespace
}  // namespace tulm::test
