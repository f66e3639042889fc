#include "fakes/window.h"

#include <imgui.h>

namespace tulm {

fake::Window::Window(Vec2 size) : inner_size(size), imgui_(ImGui::CreateContext()) {
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
}

fake::Window::~Window() {
    ImGui::DestroyContext(imgui_);
}

void fake::Window::wait(Instant deadline, const std::function<void()>&) {
    if (closing || !events.empty()) return;
    woken_->update_when([](bool woken) { return woken; }, [](bool& woken) { woken = false; }, deadline);
}

std::function<void()> fake::Window::waker() {
    return [woken = woken_] { woken->store(true); };
}

void fake::Window::present(ImDrawData& frame) {
    ++frames_shown;
    for (ImTextureData* atlas : *frame.Textures) {
        const bool goes = atlas->Status == ImTextureStatus_WantDestroy || atlas->Status == ImTextureStatus_Destroyed;
        atlas->SetTexID(goes ? ImTextureID_Invalid : create_texture());
        atlas->SetStatus(goes ? ImTextureStatus_Destroyed : ImTextureStatus_OK);
    }
}

Result<std::unique_ptr<platform::Window>> platform::open_window(const WindowOptions& options) {
    if (const auto error = fake::window_error.load()) return fail("{}", *error);
    return std::make_unique<fake::Window>(options.size);
}

}  // namespace tulm
