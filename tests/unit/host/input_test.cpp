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

TEST(ModifierKeys, ThoseThatAreDownAreReleasedEachByItsOwnCode) {
    *fakes::keys_down().lock() = {161, 163, 65};
    fakes::injected().lock()->clear();
    release_modifier_keys();
    EXPECT_THAT(*fakes::injected().lock(), testing::ElementsAre("key 161 up", "extended key 163 up"));
    fakes::keys_down().lock()->clear();
}

}  // namespace
}  // namespace tulm
