#include "media/canvas.h"

#include <system_error>
#include <thread>

#include "media/jpeg.h"
#include "media/nv12.h"
#include "platform/console.h"
#include "platform/system.h"

namespace tulm {
namespace {

void take_size(FrameCanvas& canvas, Size size) {
    if (canvas.picture.size() != size) canvas.picture = RgbaFrame::filled(size, OPAQUE_BLACK);
}

void show_video_picture(FrameCanvas& canvas, Size size, const platform::Nv12Picture& picture) {
    take_size(canvas, size);
    if (nv12_to_rgba_parallel(picture, canvas.picture)) ++canvas.version;
}

bool drop_bad_video(DecoderSlot& decoder, const Error& error) {
    print_error_line("bad video: {}", error);
    decoder.reset();
    return false;
}

/// On a thread of its own, because opening a decoder decides the calling thread's COM apartment for good.
bool can_open_decoder() {
    bool opened = false;
    const auto h264_decoder_probe_thread = [&] { opened = platform::open_h264_decoder().has_value(); };
    try {
        std::thread(h264_decoder_probe_thread).join();
    } catch (const std::system_error&) {
        return false;
    }
    return opened;
}

}  // namespace

Result<> apply_tiles(FrameCanvas& canvas, uint32_t width, uint32_t height, std::span<const Tile> tiles) {
    take_size(canvas, TRY(checked_picture_size(width, height)));
    JpegDecoder decoder;
    RgbaFrame decoded;
    for (const Tile& tile : tiles) {
        TRY(decoder.decode(tile.jpeg, decoded));
        paste(canvas.picture, {tile.x, tile.y}, decoded);
    }
    ++canvas.version;
    return {};
}

bool decode_video_frame(DecoderSlot& decoder, Guarded<FrameCanvas>& canvas, uint32_t width, uint32_t height,
                        ByteView data) {
    const Result<Size> size = checked_picture_size(width, height);
    if (!size) return drop_bad_video(decoder, size.error());
    if (!decoder) decoder = platform::open_h264_decoder().value_or(nullptr);
    if (!decoder) return false;

    const auto picture = decoder->decode_h264_frame(data);
    if (!picture) return drop_bad_video(decoder, picture.error());
    if (*picture) show_video_picture(*canvas.lock(), *size, **picture);
    return true;
}

bool video_decoding_available() {
    static const bool available = !platform::env_var("OSKATULM_NO_VIDEO") && can_open_decoder();
    return available;
}

}  // namespace tulm
