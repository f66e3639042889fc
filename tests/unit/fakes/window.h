// A window that nobody sees. A test gives it events, and reads from its fields what was done to it.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "base/guarded.h"
#include "platform/window.h"

struct ImGuiContext;

namespace tulm::fake {

/// While this holds a text, `open_window` fails with it.
inline Guarded<std::optional<std::string>> window_error;

/// Only one can exist at a time.
class Window final : public platform::Window {
public:
    explicit Window(Vec2 size);
    ~Window() override;

    void wait(Instant deadline, const std::function<void()>& redraw) override;
    std::function<void()> waker() override;
    std::vector<platform::WindowEvent> take_events() override { return std::exchange(events, {}); }

    Vec2 size() const override { return inner_size; }
    float scale() const override { return pixels_per_point; }
    bool has_focus() const override { return focused; }
    bool is_closing() const override { return closing; }

    void close() override { closing = true; }
    void minimise() override { minimised = true; }
    void bring_to_front() override { minimised = false; }
    void request_attention(platform::Attention level) override { attention.push_back(level); }
    void set_full_screen(bool on) override { full_screen = on; }
    void set_cursor(platform::CursorShape shape) override { cursor = shape; }

    std::string clipboard_text() override { return clipboard; }
    void set_clipboard_text(std::string_view text) override { clipboard = text; }

    platform::TextureId create_texture() override { return ++last_texture_; }
    void fill_texture(platform::TextureId texture, ByteView rgba, Size) override { textures[texture] = to_bytes(rgba); }
    void destroy_texture(platform::TextureId texture) override { textures.erase(texture); }

    void present(ImDrawData& frame) override;

    std::vector<platform::WindowEvent> events;
    Vec2 inner_size;
    float pixels_per_point = 1;
    bool focused = true;
    bool closing = false;
    bool minimised = false;
    bool full_screen = false;
    std::vector<platform::Attention> attention;
    platform::CursorShape cursor = platform::CursorShape::Arrow;
    std::string clipboard;
    std::map<platform::TextureId, Bytes> textures;
    int frames_shown = 0;

private:
    ImGuiContext* imgui_;
    std::shared_ptr<Watched<bool>> woken_ = std::make_shared<Watched<bool>>();
    platform::TextureId last_texture_ = 0;
};

}  // namespace tulm::fake
