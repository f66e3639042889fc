// The one top-level window of a process, with the renderer that draws into it. Everything here belongs to the thread
// that opened the window, except the function that `waker` returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/geometry.h"
#include "base/time.h"
#include "base/vec2.h"
#include "platform/window_events.h"

struct ImDrawData;

namespace tulm::platform {

struct WindowOptions {
    std::string title;
    /// The inner size in points. A window that would not fit on the screen opens smaller.
    Vec2 size;
    Vec2 min_size;
};

enum class CursorShape : uint8_t { Arrow, Hand, Text };

enum class Attention : uint8_t {
    Brief,
    /// Keeps flashing until the window comes to the front.
    Critical,
};

using TextureId = uint64_t;

class Window {
public:
    virtual ~Window() = default;

    /// Sleeps until something happened to the window, the waker was called or `deadline` has come. While the user
    /// drags the window's border, Windows does not let this return, and `redraw` is called instead.
    virtual void wait(Instant deadline, const std::function<void()>& redraw) = 0;
    /// Ends the current or the next `wait`. It may be called from any thread, also after the window is gone.
    virtual std::function<void()> waker() = 0;
    /// The events since the last call, oldest first.
    virtual std::vector<WindowEvent> take_events() = 0;

    /// The inner size in points.
    virtual Vec2 size() const = 0;
    /// Pixels per point on the monitor that shows the window.
    virtual float scale() const = 0;
    virtual bool has_focus() const = 0;
    /// The user or `close` asked for the window to go.
    virtual bool is_closing() const = 0;

    virtual void close() = 0;
    virtual void minimise() = 0;
    /// Brings the window back from the task bar, if it is there, and gives it the focus.
    virtual void bring_to_front() = 0;
    virtual void request_attention(Attention level) = 0;
    virtual void set_full_screen(bool on) = 0;
    virtual void set_cursor(CursorShape shape) = 0;

    virtual std::string clipboard_text() = 0;
    virtual void set_clipboard_text(std::string_view text) = 0;

    /// A texture without pixels that samples linearly and clamps at its edges.
    virtual TextureId create_texture() = 0;
    virtual void fill_texture(TextureId texture, ByteView rgba, Size size) = 0;
    virtual void destroy_texture(TextureId texture) = 0;

    /// Shows a finished frame, whose coordinates are pixels.
    virtual void present(ImDrawData& frame) = 0;
};

/// Opens the window, with the program's icon. It owns the process's Dear ImGui context.
Result<std::unique_ptr<Window>> open_window(const WindowOptions& options);

}  // namespace tulm::platform
