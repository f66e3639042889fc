#include "platform/window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/windows/win32.h"

#include <commctrl.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "base/guarded.h"
#include "platform/windows/window_input.h"

namespace tulm::platform {
namespace {

using namespace win;

/// Windows' own header ends at OpenGL 1.1.
constexpr GLint CLAMP_TO_EDGE = 0x812F;
constexpr UINT_PTR REDRAW_TIMER = 1;
constexpr UINT REDRAW_INTERVAL_MS = 30;
constexpr UINT BRIEF_FLASHES = 3;

Failure glfw_error() {
    const char* text = nullptr;
    glfwGetError(&text);
    return fail("{}", text ? text : "unknown error");
}

int to_pixels(float points, float scale) {
    return static_cast<int>(std::lround(points * scale));
}

/// What a waker shares with its window.
struct WakeState {
    bool window_open = true;
    bool woken = false;
};

/// GLFW, for as long as this lives.
struct Glfw {
    const bool started = glfwInit() == GLFW_TRUE;
    ~Glfw() { glfwTerminate(); }
};

/// Dear ImGui and its renderer, on the current OpenGL context.
struct ImGuiOnOpenGl {
    const std::unique_ptr<ImGuiContext, FreeWith<ImGui::DestroyContext>> context{ImGui::CreateContext()};
    const bool started = ImGui_ImplOpenGL3_Init();
    ~ImGuiOnOpenGl() {
        if (started) ImGui_ImplOpenGL3_Shutdown();
    }
};

class GlfwWindow final : public Window {
public:
    ~GlfwWindow() override {
        wake_->lock()->window_open = false;
        if (window_) RemoveWindowSubclass(handle(), see_message, 0);
    }

    Result<> open(const WindowOptions& options) {
        if (!glfw_.started) return glfw_error();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_DEPTH_BITS, 0);
        glfwWindowHint(GLFW_STENCIL_BITS, 0);
        window_.reset(glfwCreateWindow(to_pixels(options.size.x, 1), to_pixels(options.size.y, 1),
                                       options.title.c_str(), nullptr, nullptr));
        if (!window_) return glfw_error();

        glfwMakeContextCurrent(window_.get());
        glfwSwapInterval(1);
        if (!imgui_.emplace().started || !ImGui_ImplOpenGL3_CreateDeviceObjects())
            return fail("OpenGL 3 does not work");

        min_size_ = options.min_size;
        input_.attach(window_.get());
        TRY(check(SetWindowSubclass(handle(), see_message, 0, reinterpret_cast<DWORD_PTR>(this))));
        centre_on_screen(options.size);
        measure();
        return {};
    }

    void wait(Instant deadline, const std::function<void()>& redraw) override {
        redraw_ = &redraw;
        glfwPollEvents();
        while (!take_wake_up() && !input_.has_events() && !is_closing() && Clock::now() < deadline) {
            deadline == NEVER ? glfwWaitEvents() : glfwWaitEventsTimeout(wait_milliseconds(deadline) / 1000.0);
        }
        redraw_ = nullptr;
        measure();
    }

    std::function<void()> waker() override {
        return [wake = wake_] {
            const auto state = wake->lock();
            if (state->window_open && !std::exchange(state->woken, true)) glfwPostEmptyEvent();
        };
    }

    std::vector<WindowEvent> take_events() override { return input_.take_events(); }

    Vec2 size() const override { return size_; }
    float scale() const override { return scale_; }
    bool has_focus() const override { return GetForegroundWindow() == handle(); }
    bool is_closing() const override { return glfwWindowShouldClose(window_.get()); }

    void close() override { glfwSetWindowShouldClose(window_.get(), GLFW_TRUE); }
    void minimise() override { ShowWindow(handle(), SW_SHOWMINNOACTIVE); }

    void bring_to_front() override {
        if (IsIconic(handle())) ShowWindow(handle(), SW_RESTORE);
        glfwFocusWindow(window_.get());
    }

    void request_attention(Attention level) override {
        if (has_focus()) return;
        const bool critical = level == Attention::Critical;
        FLASHWINFO flash{.cbSize = sizeof flash,
                         .hwnd = handle(),
                         .dwFlags = DWORD{critical ? FLASHW_ALL | FLASHW_TIMERNOFG : 0U + FLASHW_TRAY},
                         .uCount = critical ? 0 : BRIEF_FLASHES};
        FlashWindowEx(&flash);
    }

    // A borderless window over its monitor. GLFW's own full screen would stay on top of every other program.
    void set_full_screen(bool on) override {
        if (on == windowed_.has_value()) return;
        const LONG_PTR style = GetWindowLongPtrW(handle(), GWL_STYLE);
        if (on) {
            GetWindowPlacement(handle(), &windowed_.emplace(WINDOWPLACEMENT{.length = sizeof(WINDOWPLACEMENT)}));
            SetWindowLongPtrW(handle(), GWL_STYLE, style & ~LONG_PTR{WS_OVERLAPPEDWINDOW | WS_MAXIMIZE});
            move_to(monitor().rcMonitor);
        } else {
            SetWindowLongPtrW(handle(), GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
            SetWindowPlacement(handle(), &*windowed_);
            SetWindowPos(handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            windowed_.reset();
        }
    }

    void set_cursor(CursorShape shape) override {
        constexpr std::array SHAPES{GLFW_ARROW_CURSOR, GLFW_HAND_CURSOR, GLFW_IBEAM_CURSOR};
        if (std::exchange(cursor_shape_, shape) == shape) return;
        Cursor cursor(glfwCreateStandardCursor(SHAPES[std::to_underlying(shape)]));
        glfwSetCursor(window_.get(), cursor.get());
        cursor_ = std::move(cursor);
    }

    std::string clipboard_text() override {
        const char* text = glfwGetClipboardString(nullptr);
        return text ? text : "";
    }

    void set_clipboard_text(std::string_view text) override {
        glfwSetClipboardString(nullptr, std::string(text).c_str());
    }

    TextureId create_texture() override {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        for (const GLenum filter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER})
            glTexParameteri(GL_TEXTURE_2D, filter, GL_LINEAR);
        for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
            glTexParameteri(GL_TEXTURE_2D, axis, CLAMP_TO_EDGE);
        return texture;
    }

    void fill_texture(TextureId texture, ByteView rgba, Size size) override {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        Size stored;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &stored.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &stored.height);
        if (stored == size) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
        }
    }

    void destroy_texture(TextureId texture) override {
        const auto name = static_cast<GLuint>(texture);
        glDeleteTextures(1, &name);
    }

    void present(ImDrawData& frame) override {
        // The window appears with its first frame, so that one that starts minimised never flashes up.
        if (!IsWindowVisible(handle())) glfwShowWindow(window_.get());
        if (IsIconic(handle())) return;
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(&frame);
        glfwSwapBuffers(window_.get());
    }

private:
    using Cursor = std::unique_ptr<GLFWcursor, FreeWith<glfwDestroyCursor>>;

    static LRESULT CALLBACK see_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                        DWORD_PTR self) {
        auto& owner = *reinterpret_cast<GlfwWindow*>(self);
        owner.input_.see_message(message, wparam, lparam);
        const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
        owner.after_message(message);
        return result;
    }

    void after_message(UINT message) {
        switch (message) {
            case WM_PAINT:
            case WM_SIZE:
            case WM_DPICHANGED:
            case WM_SETFOCUS:
            case WM_KILLFOCUS: wake_->lock()->woken = true; break;
            case WM_ENTERSIZEMOVE:
            case WM_ENTERMENULOOP: SetTimer(handle(), REDRAW_TIMER, REDRAW_INTERVAL_MS, nullptr); break;
            case WM_EXITSIZEMOVE:
            case WM_EXITMENULOOP: KillTimer(handle(), REDRAW_TIMER); break;
            case WM_TIMER: redraw_while_held(); break;
            default: break;
        }
    }

    /// Never inside a frame: a dialog that the frame opened runs the message loop too.
    void redraw_while_held() {
        const auto* redraw = std::exchange(redraw_, nullptr);
        if (!redraw) return;
        measure();
        (*redraw)();
        redraw_ = redraw;
        wake_->lock()->woken = true;  // The deadline of the current wait is out of date.
    }

    HWND handle() const { return glfwGetWin32Window(window_.get()); }
    bool take_wake_up() { return std::exchange(wake_->lock()->woken, false); }

    MONITORINFO monitor() const {
        MONITORINFO info{.cbSize = sizeof info};
        GetMonitorInfoW(MonitorFromWindow(handle(), MONITOR_DEFAULTTONEAREST), &info);
        return info;
    }

    void move_to(const RECT& outer) {
        SetWindowPos(handle(), HWND_TOP, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }

    void centre_on_screen(Vec2 size) {
        const float scale = window_scale(window_.get());
        int left = 0, top = 0, right = 0, bottom = 0;
        glfwGetWindowFrameSize(window_.get(), &left, &top, &right, &bottom);
        const RECT work = monitor().rcWork;
        const LONG width = std::min<LONG>(to_pixels(size.x, scale) + left + right, work.right - work.left);
        const LONG height = std::min<LONG>(to_pixels(size.y, scale) + top + bottom, work.bottom - work.top);
        const POINT corner{(work.left + work.right - width) / 2, (work.top + work.bottom - height) / 2};
        move_to({corner.x, corner.y, corner.x + width, corner.y + height});
    }

    /// A minimised window has no size, and keeps its last one here so that its layout stays as it is.
    void measure() {
        const float scale = window_scale(window_.get());
        if (std::exchange(scale_, scale) != scale) {
            glfwSetWindowSizeLimits(window_.get(), to_pixels(min_size_.x, scale), to_pixels(min_size_.y, scale),
                                    GLFW_DONT_CARE, GLFW_DONT_CARE);
        }
        Size pixels;
        glfwGetFramebufferSize(window_.get(), &pixels.width, &pixels.height);
        if (IsIconic(handle()) || pixels.width == 0 || pixels.height == 0) return;
        size_ = Vec2{static_cast<float>(pixels.width), static_cast<float>(pixels.height)} / scale;
    }

    Glfw glfw_;
    WindowInput input_;
    std::unique_ptr<GLFWwindow, FreeWith<glfwDestroyWindow>> window_;
    std::optional<ImGuiOnOpenGl> imgui_;
    Cursor cursor_;
    CursorShape cursor_shape_ = CursorShape::Arrow;
    std::shared_ptr<Guarded<WakeState>> wake_ = std::make_shared<Guarded<WakeState>>();
    /// Set during `wait`.
    const std::function<void()>* redraw_ = nullptr;
    /// Where the window goes back to, while it is full screen.
    std::optional<WINDOWPLACEMENT> windowed_;
    Vec2 min_size_;
    Vec2 size_;
    float scale_ = 0;
};

}  // namespace

Result<std::unique_ptr<Window>> open_window(const WindowOptions& options) {
    auto window = std::make_unique<GlfwWindow>();
    TRY(window->open(options));
    return window;
}

}  // namespace tulm::platform
