#include "host/picture_coder.h"

#include <array>
#include <utility>

#include "media/nv12.h"
#include "media/resize.h"
#include "media/tiles.h"

namespace tulm {
namespace {

struct TileQuality {
    int jpeg_quality;
    bool halve;
};

struct VideoQuality {
    uint32_t bitrate;
    bool halve;
    uint32_t encoder_quality;
};

// Both by `QualityLevel`.
constexpr std::array<TileQuality, 3> TILE_QUALITY{{{40, true}, {55, true}, {75, false}}};
constexpr std::array<VideoQuality, 3> VIDEO_QUALITY{
    {{1'500'000, true, 55}, {4'000'000, false, 70}, {8'000'000, false, 85}}};

/// A change and the pictures after it. They let the encoder sharpen the screen, and push it through a decoder that
/// lags.
constexpr int PICTURES_PER_CHANGE = 12;

}  // namespace

void PictureCoder::start_over() {
    has_previous_ = false;
    encoder_.reset();
}

Result<CodedPicture> PictureCoder::code_as_tiles(QualityLevel level) {
    const TileQuality& quality = TILE_QUALITY[std::to_underlying(level)];
    if (quality.halve) halve_wide_frame(current_);
    const auto changed = changed_tiles(has_previous_ ? &previous_ : nullptr, current_);
    if (changed.empty()) return std::nullopt;

    Tiles message{static_cast<uint32_t>(current_.width), static_cast<uint32_t>(current_.height),
                  TRY(encode_tiles(current_, changed, quality.jpeg_quality))};
    keep_current();
    return CodedPicture(std::move(message));
}

Result<CodedPicture> PictureCoder::code_as_video(QualityLevel level, bool known_to_differ) {
    if (VIDEO_QUALITY[std::to_underlying(level)].halve) halve_wide_frame(current_);
    if (known_to_differ || !has_previous_ || current_ != previous_) {
        refresh_countdown_ = PICTURES_PER_CHANGE;
        keep_current();
    }
    return refresh_video(level);
}

Result<CodedPicture> PictureCoder::refresh_video(QualityLevel level) {
    const bool key_frame = settings_.key_frame_request.exchange(false);
    if (refresh_countdown_ == 0 && !key_frame) return std::nullopt;
    if (refresh_countdown_ > 0) --refresh_countdown_;
    return encode_previous(level, key_frame);
}

void PictureCoder::keep_current() {
    std::swap(current_, previous_);
    has_previous_ = true;
}

Result<CodedPicture> PictureCoder::encode_previous(QualityLevel level, bool key_frame) {
    const Size size{previous_.width & ~1, previous_.height & ~1};
    if (!encoder_ || encoder_size_ != size) {
        const VideoQuality& quality = VIDEO_QUALITY[std::to_underlying(level)];
        const platform::H264Settings wanted{
            .size = size, .bitrate = quality.bitrate, .quality = quality.encoder_quality};
        encoder_ = platform::open_h264_encoder(wanted).value_or(nullptr);
        encoder_size_ = size;
        key_frame = true;
    }
    if (!encoder_) {
        settings_.video = false;
        start_over();
        return std::nullopt;
    }

    rgba_to_nv12(previous_.view().crop({0, 0, size.width, size.height}), nv12_);
    Bytes data = TRY(encoder_->encode_h264_frame(nv12_, key_frame));
    if (data.empty()) return std::nullopt;
    return CodedPicture(Video{static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), std::move(data)});
}

}  // namespace tulm
