#include "app/console_viewer.h"

#include "core/i18n.h"
#include "core/known_devices.h"
#include "media/picture_file.h"

namespace tulm {
namespace {

/// The warning of the session window, with the change on its last line as the window shows it.
Failure identity_changed(std::string_view stored, std::string_view current) {
    constexpr Language CONSOLE = Language::English;
    return fail("{}\n{}\n{}  →  {}", ui_text(CONSOLE, TextKey::IdentityChanged),
                ui_text(CONSOLE, TextKey::IdentityChangedHint), stored, current);
}

}  // namespace

Result<std::optional<SessionMessage>> read_before(SecureReader& reader, Instant deadline) {
    while (Clock::now() < deadline) {
        auto message = reader.read_message(deadline);
        if (!failed_with(message, ErrorKind::TimedOut)) return message;
    }
    return std::nullopt;
}

Result<> check_peer_identity(std::string_view peer_id, const std::optional<std::string>& fingerprint) {
    const KnownDeviceCheck check = check_known_device(peer_id, fingerprint.value_or(""));
    if (check.verdict == KnownDeviceCheck::Verdict::Changed) {
        return identity_changed(check.stored_fingerprint, fingerprint.value_or(""));
    }
    if (fingerprint) remember_device(peer_id, *fingerprint);
    return {};
}

Result<> save_screenshot(const FrameCanvas& canvas, std::string_view file) {
    if (canvas.picture.pixels.empty()) return fail("no picture");
    return save_picture(to_path(file), canvas.picture);
}

}  // namespace tulm
