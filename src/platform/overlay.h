// A transparent window above all others that shows shapes and takes neither the mouse nor the focus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/colour.h"
#include "base/error.h"
#include "base/geometry.h"
#include "platform/system.h"

namespace tulm::platform {

/// In pixels from the top left corner of the overlay.
namespace shape {

struct Pen {
    Rgb colour;
    int width = 1;

    bool operator==(const Pen&) const = default;
};

struct Polyline {
    std::vector<Point> points;
    Pen pen;

    bool operator==(const Polyline&) const = default;
};

/// Filled in the pen's colour.
struct Polygon {
    std::vector<Point> corners;
    Pen pen;

    bool operator==(const Polygon&) const = default;
};

struct Box {
    Rect bounds;
    Pen pen;

    bool operator==(const Box&) const = default;
};

struct Ellipse {
    Rect bounds;
    std::optional<Pen> pen;
    std::optional<Rgb> fill;

    bool operator==(const Ellipse&) const = default;
};

/// Bold, and not clipped to its bounds.
struct Label {
    std::string text;
    Rect bounds;
    int height = 0;
    Rgb colour;
    /// One line in the middle of the bounds, in place of lines from their top left corner.
    bool centred = false;
    ReadingOrder order = ReadingOrder::LeftToRight;

    bool operator==(const Label&) const = default;
};

}  // namespace shape

using Shape = std::variant<shape::Polyline, shape::Polygon, shape::Box, shape::Ellipse, shape::Label>;

/// Within each layer, later shapes cover earlier ones. A scene without shapes hides the window.
struct OverlayScene {
    /// On the desktop.
    Rect area;
    /// Lies beneath the opaque layer.
    std::vector<Shape> translucent;
    std::vector<Shape> opaque;

    [[nodiscard]] bool empty() const { return translucent.empty() && opaque.empty(); }
};

class OverlayWindow {
public:
    /// Called on the window's own thread, for every repaint.
    using SceneSource = std::function<OverlayScene()>;

    [[nodiscard]] static Result<OverlayWindow> open(SceneSource source);

    OverlayWindow(OverlayWindow&&) noexcept;
    ~OverlayWindow();

    /// Returns at once. One repaint serves all the requests that are pending.
    void request_repaint() const;

private:
    struct State;
    explicit OverlayWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
