// Records the remote picture to a video file in the user's Videos folder.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "base/channel.h"
#include "base/path.h"
#include "media/picture.h"
#include "platform/files.h"
#include "viewer/avi.h"

namespace tulm {

using RecordingFrame = RgbaFrame;

/// The least time between two frames.
inline constexpr Duration RECORDING_INTERVAL = std::chrono::milliseconds(1s) / AVI_FRAMES_PER_SECOND;

struct SavedRecording {
    Path path;
    /// It ended by itself, because the file or the disk could take no more.
    bool full = false;
};

/// Encodes and writes on a thread of its own. Destroying it finishes the file too.
class Recorder {
public:
    Recorder(platform::File file, Path path, uint64_t max_size);
    ~Recorder() { frames_.close(); }

    /// The first frame decides the size of the video.
    void add_frame(RecordingFrame frame) { frames_.send(std::move(frame)); }
    /// It takes no more frames: the file is full, or could not be written.
    [[nodiscard]] bool has_ended() const { return ended_; }
    /// Waits until the frames so far are in the file and the file is complete.
    [[nodiscard]] Result<SavedRecording> stop_recording();

private:
    Result<SavedRecording> recorder_thread(platform::File file, Path path, uint64_t max_size);
    /// Whether it ended because the file could take no more.
    Result<bool> write_recording(platform::File file, RecordingFrame first, uint64_t max_size);

    Channel<RecordingFrame> frames_;
    Result<SavedRecording> result_;
    std::atomic<bool> ended_ = false;
    std::jthread thread_;
};

/// The file is named after the local time, with a number if that name is taken.
[[nodiscard]] Result<std::unique_ptr<Recorder>> start_recording(uint64_t max_size = MAX_AVI_SIZE);

}  // namespace tulm
