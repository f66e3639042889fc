#include "host/input.h"

#include <gmock/gmock.h>

#include "fakes/injection.h"

namespace tulm {
namespace {

TEST(PointerMapping, ThePictureSpansTheSharedAreaWithinTheVirtualScreen) {
    constexpr Rect FULL_HD{0, 0, 1920, 1080};
    constexpr Rect UPPER_LEFT{-1280, -200, 1280, 1024};
    constexpr Rect BOTH{-1280, -200, 3200, 1280};
    const struct {
        const char* name;
        RemotePoint point;
        Rect shared, screen;
        Point absolute;
    } cases[] = {
        {"first pixel", {0, 0}, FULL_HD, FULL_HD, {0, 0}},
        {"last pixel", {65535, 65535}, FULL_HD, FULL_HD, {65535, 65535}},
        {"the primary's origin, with a monitor left of it", {0, 0}, FULL_HD, BOTH, {26222, 10248}},
        {"a negative origin", {0, 0}, UPPER_LEFT, BOTH, {0, 0}},
        {"that monitor's last pixel", {65535, 65535}, UPPER_LEFT, BOTH, {26202, 52418}},
        {"all screens", {12345, 54321}, BOTH, BOTH, {12345, 54321}},
        {"before the first picture", {65535, 65535}, {0, 0, 1, 1}, FULL_HD, {0, 0}},
        {"no screen, far away", {0, 0}, {1 << 30, -(1 << 30), 0, 0}, {}, {INT_MAX, INT_MIN}},
    };
    for (const auto& [name, point, shared, screen, absolute] : cases) {
        const Point mapped = absolute_pointer_position(point, shared, screen);
        EXPECT_EQ(std::pair(mapped.x, mapped.y), std::pair(absolute.x, absolute.y)) << name;
    }
}

TEST(StuckInput, TheModifierKeysAndButtonsThatAreDownAreReleasedEachByItsOwnCode) {
    using enum platform::InjectedButton;
    const struct {
        const char* name;
        std::set<uint16_t> keys;
        std::set<platform::InjectedButton> buttons;
        std::vector<std::string> released;
    } cases[] = {
        {"nothing down", {}, {}, {}},
        {"a letter is left alone", {65}, {}, {}},
        {"modifiers", {161, 163, 65}, {}, {"key 161 up", "extended key 163 up"}},
        {"a drag", {}, {Left}, {"left up"}},
        {"every button and a Windows key",
         {91},
         {Left, Right, Middle},
         {"extended key 91 up", "left up", "right up", "middle up"}},
    };
    for (const auto& [name, keys, buttons, released] : cases) {
        *fakes::keys_down().lock() = keys;
        *fakes::buttons_down().lock() = buttons;
        fakes::injected().lock()->clear();
        release_stuck_input();
        EXPECT_EQ(*fakes::injected().lock(), released) << name;
    }
    fakes::keys_down().lock()->clear();
    fakes::buttons_down().lock()->clear();
}

}  // namespace
}  // namespace tulm
