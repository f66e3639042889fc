// Window events to feed the viewer's state machines, and their answers as short lines of text.
#pragma once

#include <string>

#include "base/text.h"
#include "base/utility.h"
#include "core/annotations.h"
#include "platform/window_events.h"
#include "viewer/messages.h"
#include "viewer/picture_layout.h"

namespace tulm::test {

/// A picture on which one point of the window is a hundred remote units, with a band of 100 points at its left.
inline constexpr ui::Rect PICTURE_AREA = ui::Rect::at({100, 0}, {655.35F, 655.35F});
inline constexpr PictureLayout LAYOUT{PICTURE_AREA, PICTURE_AREA};

inline platform::WindowEvent move(float x, float y) {
    return platform::PointerMoved{{x, y}};
}

inline platform::WindowEvent press(float x, float y, platform::PointerButton button = {}) {
    return platform::ButtonChanged{{x, y}, button, true};
}

inline platform::WindowEvent release(float x, float y, platform::PointerButton button = {}) {
    return platform::ButtonChanged{{x, y}, button, false};
}

inline std::string describe_annot(const AnnotOp& op) {
    if (const auto* removal = std::get_if<AnnotRemove>(&op)) return fmt::format("remove {}", removal->id);
    if (std::holds_alternative<AnnotClear>(op)) return "clear";
    const AnnotItem& item = std::get<AnnotPut>(op).item;
    std::string line = fmt::format("put {}", item.id);
    for (const RemotePoint point : item.points) line += fmt::format(" {},{}", point.x, point.y);
    return item.text.empty() ? line : fmt::format("{} '{}'", line, item.text);
}

inline std::string describe(const SessionMessage& message) {
    return std::visit(
        Overloaded{[](const MouseMove& m) { return fmt::format("move {},{}", m.x, m.y); },
                   [](const MouseButton& m) { return fmt::format("{} {}", m.down ? "down" : "up", int(m.button)); },
                   [](const Wheel& m) { return fmt::format("wheel {}", m.delta); },
                   [](const Key& m) { return fmt::format("{}{:02X}", m.down ? '+' : '-', m.vk); },
                   [](const Draw& m) { return fmt::format("draw {} {},{}", m.kind, m.x, m.y); },
                   [](const Control& m) { return fmt::format("control {}", int(m.cmd)); },
                   [](const Annot& m) { return describe_annot(decode_annot_op(m.data).value()); },
                   [&](const auto&) { return debug_text(message); }},
        message);
}

/// "move 100,200; down 0"
inline std::string transcript(const Messages& messages) {
    std::vector<std::string> lines;
    for (const SessionMessage& message : messages) lines.push_back(describe(message));
    return join(lines, "; ");
}

}  // namespace tulm::test
