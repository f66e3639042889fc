// The latest picture of the remote screen, and how tiles and video pictures get into it.
#pragma once

#include <memory>
#include <span>

#include "base/guarded.h"
#include "media/picture.h"
#include "media/tile.h"
#include "platform/h264.h"

namespace tulm {

struct FrameCanvas {
    /// Always opaque; black where nothing has arrived yet.
    RgbaFrame picture;
    /// Grows by one with every update.
    uint64_t version = 0;
};

/// Takes the fields of a `Tiles` message. At a tile that does not decode it stops, and the version stays.
[[nodiscard]] Result<> apply_tiles(FrameCanvas& canvas, uint32_t width, uint32_t height, std::span<const Tile> tiles);

/// Empty at first and after a decoding error. It belongs to the thread that reads the session.
using DecoderSlot = std::unique_ptr<platform::H264Decoder>;

/// Takes the fields of a `Video` message, and locks the canvas only to write it. False if the picture is lost, so that
/// a key frame is needed; a payload that does not decode is also reported on standard error.
[[nodiscard]] bool decode_video_frame(DecoderSlot& decoder, Guarded<FrameCanvas>& canvas, uint32_t width,
                                      uint32_t height, ByteView data);

/// Whether this PC can decode H.264 and `OSKATULM_NO_VIDEO` does not forbid it. Worked out once.
[[nodiscard]] bool video_decoding_available();

}  // namespace tulm
