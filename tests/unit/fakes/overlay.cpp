#include "fakes/overlay.h"

#include <thread>

#include "base/channel.h"

namespace tulm {

Guarded<platform::OverlayScene>& fakes::overlay_scene() {
    static auto& scene = *new Guarded<platform::OverlayScene>;
    return scene;
}

namespace platform {

struct OverlayWindow::State {
    explicit State(SceneSource source)
        : thread([this, source = std::move(source)] {
              while (requests.receive()) fakes::overlay_scene().store(source());
          }) {}
    ~State() { requests.close(); }

    Channel<std::monostate> requests{1};
    std::jthread thread;
};

Result<OverlayWindow> OverlayWindow::open(SceneSource source) {
    return OverlayWindow(std::make_unique<State>(std::move(source)));
}

OverlayWindow::OverlayWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}
OverlayWindow::OverlayWindow(OverlayWindow&&) noexcept = default;
OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::request_repaint() const {
    state_->requests.try_send({});
}

}  // namespace platform
}  // namespace tulm
