#include "app/probe_drawings.h"

#include <cmath>
#include <numbers>

#include "core/annotations.h"

namespace tulm {
namespace {

/// Indexes into `ANNOT_PALETTE`.
enum Colour : uint8_t { Red, Yellow, Green, Blue, Black };

constexpr uint8_t start_coloured(Colour colour) {
    return static_cast<uint8_t>(draw_kind::START_COLOURED + colour);
}

struct Sample {
    AnnotKind kind;
    Colour colour;
    std::vector<RemotePoint> points;
    std::string text;
};

}  // namespace

std::vector<SessionMessage> annotation_test() {
    constexpr uint8_t WIDTH = 6;
    constexpr uint32_t LINE_ID = 10;
    const std::vector<Sample> samples{
        {AnnotKind::Highlight, Yellow, {{6000, 8000}, {30000, 8000}}},
        {AnnotKind::Arrow, Red, {{8000, 20000}, {25000, 30000}}},
        {AnnotKind::Box, Blue, {{30000, 15000}, {45000, 30000}}},
        {AnnotKind::Circle, Green, {{48000, 15000}, {62000, 30000}}},
        {AnnotKind::Text, Red, {{6000, 40000}}, "اضغط هنا ثم احفظ"},
        {AnnotKind::Text, Blue, {{35000, 40000}}, "Click Save"},
        {AnnotKind::StepNumber, Red, {{10000, 55000}}, "1"},
        {AnnotKind::StepNumber, Blue, {{20000, 55000}}, "2"},
        {AnnotKind::Pen, Black, {{30000, 50000}, {35000, 58000}, {40000, 50000}, {45000, 58000}}},
        {AnnotKind::Line, Red, {{50000, 50000}, {62000, 60000}}},
        {AnnotKind::Laser, Red, {{56000, 40000}}},
    };
    std::vector<SessionMessage> messages;
    uint32_t id = 0;
    for (const auto& [kind, colour, points, text] : samples) {
        const AnnotItem item{
            .points = points, .text = text, .id = ++id, .kind = kind, .colour = colour, .width = WIDTH};
        messages.emplace_back(Annot{encode_annot_op(AnnotPut{item})});
    }
    messages.emplace_back(Annot{encode_annot_op(AnnotRemove{LINE_ID})});
    return messages;
}

std::vector<SessionMessage> drawing_test() {
    constexpr int ELLIPSE_STEPS = 72;
    constexpr double CENTRE = 32768;
    std::vector<SessionMessage> messages;
    for (int step = 0; step <= ELLIPSE_STEPS; ++step) {
        const double angle = 2 * std::numbers::pi * step / ELLIPSE_STEPS;
        messages.emplace_back(Draw{static_cast<uint16_t>(CENTRE + 9000 * std::cos(angle)),
                                   static_cast<uint16_t>(CENTRE + 16000 * std::sin(angle)),
                                   step == 0 ? draw_kind::START : draw_kind::ADD_POINT});
    }
    messages.insert(messages.end(), {Draw{10000, 20000, start_coloured(Blue)}, Draw{55000, 20000, draw_kind::ADD_POINT},
                                     Draw{10000, 45000, start_coloured(Yellow)},
                                     Draw{55000, 45000, draw_kind::ADD_POINT}, Draw{0, 0, draw_kind::UNDO}});
    return messages;
}

}  // namespace tulm
