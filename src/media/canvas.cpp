#include "media/canvas.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "media/bands.h"
#include "media/jpeg.h"
#include "media/nv12.h"
#include "media/tiles.h"
#include "platform/console.h"
#include "platform/system.h"

namespace tulm {
namespace {

/// Tiles are decoded side by side a batch at a time and then copied in their order, which comes out as decoding them
/// one after the other would. A batch holds at most this many tiles of the host's size besides the canvas.
constexpr size_t TILES_PER_BATCH = 64;
constexpr int TILES_WORTH_A_THREAD = 8;
constexpr Size HOSTS_TILE{TILE_SIDE, TILE_SIDE};

struct DecodedTile {
    bool done = false;
    RgbaFrame picture;
};

/// A tile that does not decode, or that is larger than a host makes them, is left undone: it is decoded again on its
/// own turn, which gives its error in order and keeps the memory of a batch small.
void decode_side_by_side(std::span<const Tile> tiles, std::span<DecodedTile> decoded) {
    run_in_bands(static_cast<int>(tiles.size()), TILES_WORTH_A_THREAD, [&](int first, int end) {
        JpegDecoder decoder;
        for (int i = first; i < end; ++i) {
            decoded[i].done = decoder.decode(tiles[i].jpeg, decoded[i].picture, HOSTS_TILE).has_value();
        }
    });
}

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
    std::vector<DecodedTile> batch(std::min(tiles.size(), TILES_PER_BATCH));
    JpegDecoder decoder;
    RgbaFrame odd_one;
    for (size_t start = 0; start < tiles.size(); start += TILES_PER_BATCH) {
        const auto part = tiles.subspan(start, std::min(TILES_PER_BATCH, tiles.size() - start));
        decode_side_by_side(part, batch);
        for (size_t i = 0; i < part.size(); ++i) {
            const RgbaFrame* decoded = &batch[i].picture;
            if (!batch[i].done) {
                TRY(decoder.decode(part[i].jpeg, odd_one));
                decoded = &odd_one;
            }
            paste(canvas.picture, {part[i].x, part[i].y}, *decoded);
        }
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
    static const bool available = !platform::env_var_is_set("OSKATULM_NO_VIDEO") && can_open_decoder();
    return available;
}

}  // namespace tulm
