#include "app/console_viewer.h"

#include "media/picture_file.h"

namespace tulm {

Result<std::optional<SessionMessage>> read_before(SecureReader& reader, Instant deadline) {
    while (Clock::now() < deadline) {
        auto message = reader.read_message(deadline);
        if (!failed_with(message, ErrorKind::TimedOut)) return message;
    }
    return std::nullopt;
}

Result<> save_screenshot(const FrameCanvas& canvas, std::string_view file) {
    if (canvas.picture.pixels.empty()) return fail("no picture");
    return save_picture(to_path(file), canvas.picture);
}

}  // namespace tulm
