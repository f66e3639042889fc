// What an application sees of its window: the language, the frame's input, repaint requests and window commands.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/i18n.h"
#include "platform/window.h"
#include "ui/id.h"
#include "ui/text_layout.h"
#include "ui/theme.h"

namespace tulm::ui {

using platform::Attention;
using platform::ButtonChanged;
using platform::CharacterTyped;
using platform::CursorShape;
using platform::KeyChanged;
using platform::KeyCode;
using platform::Modifiers;
using platform::PointerButton;
using platform::PointerLeft;
using platform::PointerMoved;
using platform::WheelTurned;
using platform::WindowEvent;

class Interaction;
class Renderer;
class Ui;

/// Asks for a new frame. It may be copied, called from any thread, and outlive the window.
using Repaint = std::function<void()>;

/// Belongs to the window's thread.
class Context {
public:
    Context(platform::Window& window, Language language);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// For `close`, `minimise`, `bring_to_front`, `request_attention`, `set_full_screen`, `has_focus` and the
    /// clipboard.
    platform::Window& window() const { return window_; }

    Language language() const { return language_; }
    /// Switches texts, mirroring and the order of the fonts, from the next frame on.
    void set_language(Language language);

    /// When this frame began.
    Instant now() const { return now_; }
    Repaint repainter() const { return window_.waker(); }
    /// Asks for another frame within `delay`. The request lasts for one frame.
    void repaint_after(Duration delay);
    /// Keeps this frame from being shown and runs another at once, because something drawn in it is out of date.
    void run_again() { settled_ = false; }

    /// All events of this frame, in order, wherever they happened: either pointer moves or one other event.
    /// Further events wait for the next frame, which follows at once.
    std::span<const WindowEvent> events() const;
    /// The press of `key` in this frame, if there was one.
    std::optional<KeyChanged> key_press(KeyCode key) const;
    std::vector<Path> dropped_files() const;
    /// Keeps the next frame's Tab, Enter and Space from moving the focus or pressing a button.
    void claim_keyboard();
    void set_cursor(CursorShape shape) { cursor_ = shape; }

    /// Lays out logical text; lines are cached from frame to frame.
    TextLayout layout(std::string_view text, const TextStyle& style, TextFit fit = {});

    /// A widget's own state, made on first use and dropped after a frame that did not ask for it.
    template <class State>
    State& state(Id id) {
        std::any& slot = state_slot(child_id(id, typeid(State).hash_code()));
        if (!slot.has_value()) slot.emplace<State>();
        return std::any_cast<State&>(slot);
    }

    Interaction& interaction() const;
    Renderer& renderer() const;

    /// Runs `update` until the waiting events are used up and the layout stands still, and shows the last frame.
    /// Returns when the next one is due.
    Instant run_frames(Instant now, const std::function<void(Ui&)>& update);

private:
    struct Parts;

    std::any& state_slot(Id id);
    void run_frame(std::span<const WindowEvent> events, const std::function<void(Ui&)>& update);

    platform::Window& window_;
    Language language_;
    Language next_language_;
    std::unique_ptr<Parts> parts_;
    Instant now_;
    Instant next_frame_ = NEVER;
    CursorShape cursor_ = CursorShape::Arrow;
    bool settled_ = true;
};

}  // namespace tulm::ui
