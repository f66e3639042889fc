#include "app/selftest.h"

#include <algorithm>
#include <future>
#include <thread>

#include "app/console_viewer.h"
#include "base/text.h"
#include "core/data_folder.h"
#include "core/file_sender.h"
#include "platform/console.h"
#include "platform/system.h"
#include "viewer/connect.h"

namespace tulm {
namespace {

/// A picture must be wider to count as one of the best quality.
constexpr uint32_t MODEST_WIDTH = 1280;
/// A message with this many tiles is taken for a whole screen.
constexpr size_t WHOLE_SCREEN_TILES = 51;
constexpr uint8_t BLACK_LIMIT = 8;
constexpr uint32_t DEFAULT_WATCH_SECONDS = 3;
constexpr Duration TRANSFER_CHECK_INTERVAL = 50ms;

double black_percentage(const RgbaFrame& picture) {
    size_t black = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba pixel = picture.at(x, y);
            if (std::max({pixel.r, pixel.g, pixel.b}) < BLACK_LIMIT) ++black;
        }
    }
    return 100.0 * static_cast<double>(black) / std::max(picture.width * picture.height, 1);
}

class Selftest {
public:
    Selftest(ViewerSession session, const SelftestLimits& limits)
        : socket_(std::move(session.socket)),
          reader_(std::move(session.channel.reader)),
          sender_(share_sender(std::move(session.channel.writer))),
          limits_(limits) {}

    Result<> run(const Path& file) {
        send_message(sender_, Chat{"selftest"});
        send_message(sender_, Quality{QualityLevel::Best});
        TRY(send_file_while_watching(file));
        if (platform::env_var_is_set("OSKATULM_TEST_BLANK")) TRY(test_blank_screen());
        if (const auto shot = platform::env_var("OSKATULM_TEST_SHOT")) TRY(take_screenshot(*shot));
        close_gracefully(socket_, limits_.closing);
        return {};
    }

private:
    Result<> send_file_while_watching(const Path& file) {
        const FileSendJob job{file, sender_, make_feed(), parse_destination(env_or_empty("OSKATULM_SELFTEST_DEST"))};
        auto transfer = std::async(std::launch::async, [&] { return send_file_thread(job); });
        const Result<> watched = watch_until_done(transfer);
        // Frees a transfer that is blocked on the failed connection.
        if (!watched) socket_.shutdown();
        const Result<> sent = transfer.get();
        return watched ? context(sent, "could not send the file") : watched;
    }

    Result<> watch_until_done(const std::future<Result<>>& transfer) {
        const Instant deadline = Clock::now() + limits_.best_picture;
        const auto is_sending = [&] { return transfer.wait_for(0s) != std::future_status::ready; };
        while (is_sending() || (!saw_best_picture_ && Clock::now() < deadline)) {
            if (const auto message = TRY(read_before(reader_, Clock::now() + TRANSFER_CHECK_INTERVAL))) {
                TRY(note(*message));
            }
        }
        return {};
    }

    Result<> note(const SessionMessage& message) {
        if (const auto* monitors = std::get_if<Monitors>(&message)) {
            print_line("host has {} screen(s), showing {}", monitors->count,
                       static_cast<uint8_t>(monitors->current + 1));
        } else if (const auto* picture = std::get_if<Tiles>(&message)) {
            send_message(sender_, Ack{});
            if (picture->width > MODEST_WIDTH && !std::exchange(saw_best_picture_, true)) {
                print_line("best quality picture: {}x{}", picture->width, picture->height);
            }
            TRY(apply_tiles(canvas_, picture->width, picture->height, picture->tiles));
        }
        return {};
    }

    Result<> test_blank_screen() {
        send_message(sender_, Control{ControlCmd::BlankOn});
        std::this_thread::sleep_for(limits_.blank_delay);
        canvas_ = {};  // Only what was taken behind the cover counts.
        TRY(collect_pictures(limits_.hidden_picture, WHOLE_SCREEN_TILES));
        print_line("while hidden: {:.0f}% of the picture is black", black_percentage(canvas_.picture));
        send_message(sender_, Control{ControlCmd::BlankOff});
        return {};
    }

    Result<> take_screenshot(const std::string& file) {
        const auto seconds = parse_unsigned<uint32_t>(env_or_empty("OSKATULM_TEST_WATCH"));
        TRY(collect_pictures(std::chrono::seconds(seconds.value_or(DEFAULT_WATCH_SECONDS))));
        TRY(save_screenshot(canvas_, file));
        print_line("saved the picture to {}", file);
        return {};
    }

    /// A change of quality makes the host send the whole screen again, but only if its capture saw the level change:
    /// a host that took both the best level and this one between two pictures sends nothing of a still screen. So the
    /// canvas keeps every picture of the session, and the tiles that come here only bring it up to date.
    Result<> collect_pictures(Duration limit, size_t enough_tiles = SIZE_MAX) {
        send_message(sender_, Quality{QualityLevel::Balanced});
        const Instant deadline = Clock::now() + limit;
        while (const auto message = TRY(read_before(reader_, deadline))) {
            const auto* picture = std::get_if<Tiles>(&*message);
            if (!picture) continue;
            send_message(sender_, Ack{});
            TRY(apply_tiles(canvas_, picture->width, picture->height, picture->tiles));
            if (picture->tiles.size() >= enough_tiles) break;
        }
        return {};
    }

    platform::TcpStream socket_;
    SecureReader reader_;
    SharedSender sender_;
    SelftestLimits limits_;
    bool saw_best_picture_ = false;
    FrameCanvas canvas_;
};

}  // namespace

Result<> run_selftest(std::string_view target, std::string_view password, const Path& file,
                      const SelftestLimits& limits) {
    ViewerSession session = TRY(connect_viewer_session(target, password));
    print_line("connected ({})", session.direct ? "direct" : "through the server");
    print_line("device fingerprint: {}", session.fingerprint.value_or("(older version, none)"));
    return Selftest(std::move(session), limits).run(file);
}

}  // namespace tulm
