// Turns the pictures of one session into messages: the tiles that changed, or H.264 video.
#pragma once

#include <memory>
#include <optional>

#include "host/capture_settings.h"
#include "media/picture.h"
#include "platform/h264.h"

namespace tulm {

/// A `Tiles` or `Video` message, or none if there is nothing to send.
using CodedPicture = std::optional<SessionMessage>;

/// Works on two frames that take turns as the current and the previous one, so a steady screen allocates neither.
class PictureCoder {
public:
    /// Takes the key-frame requests of the settings, and turns their video off if there is no encoder.
    explicit PictureCoder(CaptureSettings& settings) : settings_(settings) {}

    /// Forgets what the viewer has, so that the next picture goes out whole.
    void start_over();
    [[nodiscard]] bool has_previous() const { return has_previous_; }

    /// Where the next picture is to be put.
    [[nodiscard]] RgbaFrame& current_frame() { return current_; }

    [[nodiscard]] Result<CodedPicture> code_as_tiles(QualityLevel level);
    /// `known_to_differ` saves the comparison with the previous picture.
    [[nodiscard]] Result<CodedPicture> code_as_video(QualityLevel level, bool known_to_differ);
    /// For a round without a picture: codes the previous one again if a refresh or a key frame is due.
    [[nodiscard]] Result<CodedPicture> refresh_video(QualityLevel level);

private:
    void keep_current();
    Result<CodedPicture> encode_previous(QualityLevel level, bool key_frame);

    CaptureSettings& settings_;
    RgbaFrame current_;
    RgbaFrame previous_;
    bool has_previous_ = false;

    std::unique_ptr<platform::H264Encoder> encoder_;
    Size encoder_size_;
    Bytes nv12_;
    /// How many more times the screen is coded although it does not change.
    int refresh_countdown_ = 0;
};

}  // namespace tulm
