#include "viewer/recording.h"

#include <algorithm>
#include <new>
#include <optional>

#include "core/data_folder.h"
#include "core/new_file.h"
#include "media/jpeg.h"
#include "media/resize.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr int JPEG_QUALITY = 70;

Path recording_folder() {
    const std::string profile = env_or_empty("USERPROFILE");
    return to_path(profile.empty() ? "." : profile) / "Videos" / PRODUCT_NAME;
}

std::string recording_name(const platform::LocalTime& time) {
    return fmt::format("{} {:04}-{:02}-{:02} {:02}-{:02}-{:02}.avi", PRODUCT_NAME, time.year, time.month, time.day,
                       time.hour, time.minute, time.second);
}

/// Players expect even sides.
Size video_size(Size first_frame) {
    const auto even = [](int side) { return std::max(side - side % 2, 2); };
    return {even(first_frame.width), even(first_frame.height)};
}

Result<Bytes> encode_frame(const RecordingFrame& frame, Size size) {
    if (frame.pixels.size() < frame.stride() * frame.height) return fail(ErrorKind::InvalidData, "bad frame");
    if (frame.size() == size) return encode_jpeg(frame, JPEG_QUALITY);
    return encode_jpeg(TRY(resize_picture(frame, size)), JPEG_QUALITY);
}

}  // namespace

Recorder::Recorder(platform::File file, Path path, uint64_t max_size)
    : thread_([this, file = std::move(file), path = std::move(path), max_size]() mutable {
          try {
              result_ = recorder_thread(std::move(file), std::move(path), max_size);
          } catch (const std::bad_alloc&) {
              result_ = fail("recording failed");
          }
          frames_.close();
          ended_ = true;
      }) {}

Result<SavedRecording> Recorder::stop_recording() {
    frames_.close();
    if (thread_.joinable()) thread_.join();
    return result_;
}

Result<SavedRecording> Recorder::recorder_thread(platform::File file, Path path, uint64_t max_size) {
    SavedRecording saved{.path = std::move(path)};
    std::optional<RecordingFrame> frame = frames_.receive();
    if (!frame) return saved;

    const auto full = write_recording(std::move(file), std::move(*frame), max_size);
    if (!full) {
        // A file that could not be finished is no video, and only takes space.
        (void)platform::remove_file(saved.path);
        return fail(full.error());
    }
    saved.full = *full;
    return saved;
}

Result<bool> Recorder::write_recording(platform::File file, RecordingFrame first, uint64_t max_size) {
    const Size size = video_size(first.size());
    AviWriter avi = TRY(AviWriter::begin(std::move(file), size));
    bool full = false;
    for (std::optional frame = std::move(first); frame; frame = frames_.receive()) {
        const Bytes jpeg = TRY(encode_frame(*frame, size));
        // A full disk ends the recording as the size limit does: what was written before is kept.
        full = avi.size_with_frame(jpeg.size()) > max_size || !avi.add_frame(jpeg);
        if (full) break;
    }
    TRY(avi.finish());
    return full;
}

Result<std::unique_ptr<Recorder>> start_recording(uint64_t max_size) {
    auto [path, file] = TRY(create_new_file(recording_folder(), recording_name(platform::local_time())));
    return std::make_unique<Recorder>(std::move(file), std::move(path), max_size);
}

}  // namespace tulm
