#include "app/probe.h"

#include <algorithm>

#include "app/console_viewer.h"
#include "app/probe_drawings.h"
#include "base/text.h"
#include "core/data_folder.h"
#include "media/adpcm.h"
#include "platform/audio.h"
#include "platform/console.h"
#include "platform/system.h"
#include "viewer/connect.h"

namespace tulm {
namespace {

constexpr size_t KILOBYTE = 1024;
constexpr size_t SILENT_PACKETS = 10;

std::vector<SessionMessage> opening_requests(bool video) {
    std::vector<SessionMessage> requests;
    if (video) requests.emplace_back(Control{ControlCmd::VideoOn});
    if (const auto screen = parse_unsigned<uint8_t>(env_or_empty("OSKATULM_PROBE_SCREEN"))) {
        requests.emplace_back(SelectMonitor{*screen});
    }
    requests.emplace_back(Control{ControlCmd::QueryFeatures});
    requests.emplace_back(Control{ControlCmd::QueryPermissions});
    if (platform::env_var_is_set("OSKATULM_PROBE_CALL")) {
        const std::array<int16_t, platform::AUDIO_BUFFER_SAMPLES> silence{};
        requests.emplace_back(Control{ControlCmd::CallStart});
        requests.insert(requests.end(), SILENT_PACKETS, Voice{adpcm_encode(silence)});
    }
    return requests;
}

class Probe {
public:
    explicit Probe(SecureChannel& channel) : channel_(channel) {}

    Result<> run(Duration watch_time) {
        const bool video = platform::env_var_is_set("OSKATULM_PROBE_VIDEO") && video_decoding_available();
        TRY(send_all(opening_requests(video)));
        while (const auto message = TRY(read_before(channel_.reader, start_ + watch_time))) {
            TRY(std::visit([this](const auto& content) { return handle(content); }, *message));
        }
        if (const auto file = platform::env_var("OSKATULM_PROBE_SHOT")) TRY(save_screenshot(*canvas_.lock(), *file));
        print_summary(video);
        return {};
    }

private:
    Result<> handle(const Control& control) {
        if (control.cmd >= ControlCmd::AcceptsStrokes && control.cmd <= ControlCmd::CallStop) {
            print_line("host says: {}", std::to_underlying(control.cmd));
        }
        return {};
    }

    Result<> handle(const Perms& perms) {
        print_line("allowed: {} (of {})", perms.bits.value, PermissionBits::ALL);
        return {};
    }

    Result<> handle(const Voice& voice) {
        print_line("voice from host: {} bytes", voice.data.size());
        return {};
    }

    Result<> handle(const Tiles& picture) {
        size_t size = 0;
        for (const Tile& tile : picture.tiles) size += tile.jpeg.size();
        const bool first = pictures_ == 0;
        if (first) print_first("full", picture.width, picture.height, size);
        TRY(apply_tiles(*canvas_.lock(), picture.width, picture.height, picture.tiles));
        tiles_ += picture.tiles.size();
        TRY(acknowledge(size));
        if (first && platform::env_var_is_set("OSKATULM_PROBE_ANNOT")) TRY(send_all(annotation_test()));
        if (first && platform::env_var_is_set("OSKATULM_PROBE_DRAW")) TRY(send_all(drawing_test()));
        return {};
    }

    Result<> handle(const Video& picture) {
        if (!std::exchange(saw_video_, true)) print_first("H.264", picture.width, picture.height, picture.data.size());
        const Instant before = Clock::now();
        const bool shown = decode_video_frame(decoder_, canvas_, picture.width, picture.height, picture.data);
        decoding_ms_ += to_milliseconds(Clock::now() - before);
        if (!shown) print_line("video picture could not be shown");
        return acknowledge(picture.data.size());
    }

    Result<> handle(const auto&) { return {}; }

    Result<> acknowledge(size_t picture_size) {
        ++pictures_;
        bytes_ += picture_size;
        return channel_.writer.send(Ack{});
    }

    Result<> send_all(const std::vector<SessionMessage>& messages) {
        for (const SessionMessage& message : messages) TRY(channel_.writer.write_message(message));
        return channel_.writer.flush();
    }

    void print_first(std::string_view kind, uint32_t width, uint32_t height, size_t size) const {
        print_line("first {} picture {}x{}: {} KB, after {} ms", kind, width, height, size / KILOBYTE,
                   to_milliseconds(Clock::now() - start_));
    }

    void print_summary(bool video) const {
        const double seconds = to_seconds(Clock::now() - start_);
        print_line("{} updates in {:.1f} s ({:.1f}/s), {} tiles, {:.1f} KB/s", pictures_, seconds, pictures_ / seconds,
                   tiles_, static_cast<double>(bytes_) / seconds / KILOBYTE);
        if (video) {
            print_line("decoding took {:.1f} ms per picture",
                       static_cast<double>(decoding_ms_) / std::max(pictures_, 1U));
        }
    }

    SecureChannel& channel_;
    const Instant start_ = Clock::now();
    Guarded<FrameCanvas> canvas_;
    DecoderSlot decoder_;
    bool saw_video_ = false;
    uint32_t pictures_ = 0;
    uint64_t tiles_ = 0;
    uint64_t bytes_ = 0;
    int64_t decoding_ms_ = 0;
};

}  // namespace

Result<> run_probe(std::string_view target, std::string_view password, Duration watch_time) {
    const Instant start = Clock::now();
    ViewerSession session = TRY(connect_viewer_session(target, password));
    print_line("connected and encrypted in {} ms", to_milliseconds(Clock::now() - start));
    TRY(Probe(session.channel).run(watch_time));
    close_gracefully(session.socket);
    return {};
}

}  // namespace tulm
