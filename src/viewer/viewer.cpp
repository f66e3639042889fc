#include "viewer/viewer.h"

#include <memory>
#include <string>
#include <utility>

#include "base/text.h"
#include "core/data_folder.h"
#include "ui/shell.h"
#include "viewer/actions.h"
#include "viewer/connect.h"
#include "viewer/window/session_window.h"

namespace tulm {
namespace {

constexpr Vec2 WINDOW_SIZE{1280, 800};
constexpr Vec2 MIN_WINDOW_SIZE{640, 420};

Result<> run_viewer_window(const std::string& peer_id, const std::string& password, ViewerSession session) {
    const Language language = load_language();
    const ui::WindowOptions options{.title = fmt::format("{} - {}", PRODUCT_NAME, peer_display_name(peer_id)),
                                    .size = WINDOW_SIZE,
                                    .min_size = MIN_WINDOW_SIZE};
    const auto create_viewer_app = [&](ui::Context& context) {
        ViewerSetup setup{.peer_id = peer_id,
                          .language = language,
                          .repaint = context.repainter(),
                          .connect_again = [peer_id, password] { return connect_viewer_session(peer_id, password); }};
        return std::make_unique<SessionWindow>(std::move(session), std::move(setup));
    };
    return ui::run_window(options, language, create_viewer_app);
}

}  // namespace

Result<> connect_and_view(std::string_view target, std::string_view password) {
    ViewerSession session = TRY(connect_viewer_session(target, password));
    return run_viewer_window(std::string(trim(target)), std::string(password), std::move(session));
}

}  // namespace tulm
