// How a widget is recognised from one frame to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tulm::ui {

enum class Id : uint64_t { None = 0 };

constexpr Id child_id(Id parent, uint64_t number) {
    constexpr uint64_t GOLDEN_RATIO = 0x9E3779B97F4A7C15;
    const uint64_t mixed = (static_cast<uint64_t>(parent) * GOLDEN_RATIO + number + 1) * GOLDEN_RATIO;
    return Id{mixed ^ (mixed >> 32)};
}

inline Id child_id(Id parent, std::string_view name) {
    return child_id(parent, std::hash<std::string_view>{}(name));
}

/// The ID of something that its maker named. The name must be the only one of its kind in the window.
inline Id named_id(std::string_view name) {
    return child_id(Id::None, name);
}

}  // namespace tulm::ui
