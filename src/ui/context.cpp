#include "ui/context.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "ui/interaction.h"
#include "ui/renderer.h"
#include "ui/typesetter.h"
#include "ui/ui.h"

namespace tulm::ui {
namespace {

/// A layout stands still after two or three frames. One that never does is shown as it is after this many.
constexpr int MAX_SETTLING_FRAMES = 8;

bool is_pointer_move(const WindowEvent& event) {
    return std::holds_alternative<PointerMoved>(event);
}

/// Removes the events of one frame from `waiting`. Anything but a move may change the widgets, so it comes alone.
std::span<const WindowEvent> take_frame_events(std::span<const WindowEvent>& waiting) {
    const auto moves = static_cast<size_t>(std::ranges::find_if_not(waiting, is_pointer_move) - waiting.begin());
    const auto taken = waiting.first(std::min(std::max<size_t>(moves, 1), waiting.size()));
    waiting = waiting.subspan(taken.size());
    return taken;
}

}  // namespace

struct Context::Parts {
    Renderer renderer;
    Typesetter typesetter;
    Interaction interaction;
    /// Widget states move from the last frame's map to this frame's as they are asked for.
    std::unordered_map<Id, std::any> states;
    std::unordered_map<Id, std::any> last_states;
};

Context::Context(platform::Window& window, Language language)
    : window_(window),
      language_(language),
      next_language_(language),
      parts_(new Parts{Renderer(window), Typesetter(install_ui_fonts(language), language)}),
      now_(Clock::now()) {}

Context::~Context() = default;

void Context::set_language(Language language) {
    next_language_ = language;
    if (language != language_) run_again();
}

void Context::repaint_after(Duration delay) {
    next_frame_ = std::min(next_frame_, now_ + delay);
}

std::span<const WindowEvent> Context::events() const {
    return interaction().events();
}

std::optional<KeyChanged> Context::key_press(KeyCode key) const {
    for (const WindowEvent& event : events()) {
        const auto* change = std::get_if<KeyChanged>(&event);
        if (change && change->pressed && change->key == key) return *change;
    }
    return std::nullopt;
}

std::vector<Path> Context::dropped_files() const {
    for (const WindowEvent& event : events()) {
        if (const auto* dropped = std::get_if<platform::FilesDropped>(&event)) return dropped->paths;
    }
    return {};
}

void Context::claim_keyboard() {
    interaction().suspend_navigation();
}

TextLayout Context::layout(std::string_view text, const TextStyle& style, TextFit fit) {
    return parts_->typesetter.layout(text, style, fit);
}

Interaction& Context::interaction() const {
    return parts_->interaction;
}

Renderer& Context::renderer() const {
    return parts_->renderer;
}

std::any& Context::state_slot(Id id) {
    if (auto kept = parts_->last_states.extract(id)) parts_->states.insert(std::move(kept));
    return parts_->states[id];
}

Instant Context::run_frames(Instant now, const std::function<void(Ui&)>& update) {
    now_ = now;
    next_frame_ = NEVER;
    const std::vector<WindowEvent> events = window_.take_events();
    std::span<const WindowEvent> waiting = events;
    for (;;) {
        run_frame(take_frame_events(waiting), update);
        for (int frames = 0; !settled_ && frames < MAX_SETTLING_FRAMES; ++frames) {
            renderer().discard_frame();
            run_frame({}, update);
        }
        if (waiting.empty()) break;
        renderer().discard_frame();
    }
    renderer().present_frame();
    window_.set_cursor(cursor_);
    parts_->typesetter.forget_unused();
    return next_frame_;
}

void Context::run_frame(std::span<const WindowEvent> events, const std::function<void(Ui&)>& update) {
    if (language_ != next_language_) {
        language_ = next_language_;
        renderer().forget_glyphs();
        parts_->typesetter = Typesetter(install_ui_fonts(language_), language_);
    }
    // What an event changes may already have been drawn by the time its widget hears of it.
    settled_ = std::ranges::all_of(events, is_pointer_move);
    cursor_ = CursorShape::Arrow;
    parts_->last_states = std::exchange(parts_->states, {});
    interaction().begin_frame(events, now_);
    renderer().begin_frame();

    const Rect whole = Rect::at({}, window_.size());
    Ui ui(*this, Painter(*this, Layer::Window, whole), named_id("window"), whole);
    update(ui);
}

}  // namespace tulm::ui
