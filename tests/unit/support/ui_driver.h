// Runs widgets in a fake window, and plays the user. Every action runs the frames that follow from it.
#pragma once

#include <string_view>
#include <utility>

#include "base/text.h"
#include "fakes/window.h"
#include "ui/ui.h"

namespace tulm {

class UiDriver {
public:
    explicit UiDriver(Language language = Language::English, Vec2 size = {800, 600})
        : window(size), context(window, language) {}

    void show(ui::Content content) {
        content_ = std::move(content);
        run();
    }

    void run() { next_frame = context.run_frames(now, content_); }

    void pass(Duration time) {
        now += time;
        run();
    }

    /// The events arrive together, as they do when the window has been busy.
    void send(std::vector<ui::WindowEvent> events) {
        window.events = std::move(events);
        run();
    }

    void move(Vec2 position) { send({ui::PointerMoved{position}}); }
    void click(Vec2 position) { drag(position, position); }
    void click(ui::Rect rect) { click(rect.centre()); }

    void drag(Vec2 from, Vec2 to) {
        now += 1s;  // No double click.
        send({ui::PointerMoved{from}, ui::ButtonChanged{.position = from, .pressed = true}, ui::PointerMoved{to},
              ui::ButtonChanged{.position = to, .pressed = false}});
    }

    void press(ui::KeyCode key, ui::Modifiers modifiers = {}) {
        send({ui::KeyChanged{key, true, modifiers}, ui::KeyChanged{key, false, modifiers}});
    }

    void type(std::string_view text) {
        for (const char32_t character : to_utf32(text)) window.events.push_back(ui::CharacterTyped{character});
        run();
    }

    fake::Window window;
    ui::Context context;
    Instant now = Clock::now();
    Instant next_frame = NEVER;

private:
    ui::Content content_;
};

}  // namespace tulm
