// The work on each picture of a session, against the plainest library call that does as much.
#include <cstring>
#include <random>

#include <libyuv.h>

#include "bench/figures.h"
#include "media/canvas.h"
#include "media/jpeg.h"
#include "media/nv12.h"
#include "media/tiles.h"

namespace tulm::bench {
namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int QUALITY = 55;
constexpr int TURNS = 60;
constexpr int CALLS_PER_TURN = 5;

/// Lines of marks that are as costly to code as small print.
RgbaFrame text_window(Size size) {
    constexpr int TITLE_HEIGHT = 32, MARGIN = 16, LINE_HEIGHT = 20, LETTER_HEIGHT = 10;
    RgbaFrame window = RgbaFrame::filled(size, {250, 250, 250});
    paste(window, {}, RgbaFrame::filled({size.width, TITLE_HEIGHT}, {28, 52, 110}));
    const RgbaFrame stem = RgbaFrame::filled({1, LETTER_HEIGHT}, {30, 30, 30});
    const RgbaFrame bar = RgbaFrame::filled({5, 1}, {60, 60, 60});
    std::minstd_rand random;
    for (int y = TITLE_HEIGHT + MARGIN; y < size.height - MARGIN; y += LINE_HEIGHT) {
        const int line_end = size.width - MARGIN - random() % (size.width / 2);
        for (int x = MARGIN; x < line_end; x += random() % 6 == 0 ? 14 : 7) {
            paste(window, {x + static_cast<int>(random() % 5), y}, stem);
            paste(window, {x, y + static_cast<int>(random() % LETTER_HEIGHT)}, bar);
        }
    }
    return window;
}

/// A grainy wallpaper, two windows full of text and a task bar.
RgbaFrame desktop_picture() {
    RgbaFrame picture = RgbaFrame::filled({WIDTH, HEIGHT}, OPAQUE_BLACK);
    std::minstd_rand random;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t* const pixel = picture.row(y) + x * PIXEL_SIZE;
            const int grain = random() % 12;
            pixel[0] = x / 16 + grain, pixel[1] = 60 + y / 8 + grain, pixel[2] = 220 - x / 20 + grain;
        }
    }
    paste(picture, {90, 70}, text_window({1000, 760}));
    paste(picture, {900, 330}, text_window({900, 620}));
    paste(picture, {0, HEIGHT - 48}, RgbaFrame::filled({WIDTH, 48}, {32, 32, 36}));
    return picture;
}

void compare(std::string_view name, double limit, auto ours, std::string_view yardstick, auto theirs) {
    // They take turns, so that both meet the same state of the machine.
    double our_time = seconds_of(ours), their_time = seconds_of(theirs);
    for (int turn = 0; turn < TURNS; ++turn) {
        our_time = std::min(our_time, best_seconds_of(CALLS_PER_TURN, ours));
        their_time = std::min(their_time, best_seconds_of(CALLS_PER_TURN, theirs));
    }
    report(name, our_time / their_time, "x", at_most(limit),
           fmt::format("{:.2f} ms against {:.2f} ms of {}", our_time * 1000, their_time * 1000, yardstick));
}

void measure_tiles(const RgbaFrame& picture) {
    const auto rects = changed_tiles(nullptr, picture);
    std::vector<Tile> tiles;
    Bytes whole;
    JpegEncoder encoder(QUALITY);
    compare(
        "tiles-encode", 1.3, [&] { tiles = encode_tiles(picture, rects, QUALITY).value(); },  //
        "one JPEG", [&] { whole = encoder.encode(picture).value(); });

    FrameCanvas canvas;
    JpegDecoder decoder;
    RgbaFrame decoded;
    const auto checked = [](const Result<>& result) {
        if (!result) fatal(result.error().full_text());
    };
    compare(
        "tiles-apply", 1.3, [&] { checked(apply_tiles(canvas, WIDTH, HEIGHT, tiles)); },  //
        "one JPEG", [&] { checked(decoder.decode(whole, decoded)); });

    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a second buffer, as two frames are.
    const RgbaFrame same = picture;
    compare(
        "tiles-compare", 1.5, [&] { DoNotOptimize(changed_tiles(&same, picture)); },  //
        "memcmp", [&] { DoNotOptimize(std::memcmp(same.pixels.data(), picture.pixels.data(), same.pixels.size())); });
}

/// libyuv names formats by the bits of a little-endian word, so its ABGR is RGBA in memory.
void measure_nv12(RgbaFrame picture) {
    Bytes nv12(WIDTH * HEIGHT * 3 / 2);
    uint8_t* const luma = nv12.data();
    uint8_t* const chroma = luma + WIDTH * HEIGHT;
    uint8_t* const pixels = picture.pixels.data();
    const int stride = picture.stride();
    compare(
        "nv12-encode", 2, [&] { rgba_to_nv12(picture, nv12); },  //
        "libyuv", [&] { libyuv::ABGRToNV12(pixels, stride, luma, WIDTH, chroma, WIDTH, WIDTH, HEIGHT); });
    compare(
        "nv12-decode", 2, [&] { DoNotOptimize(nv12_to_rgba_parallel({nv12, picture.size(), WIDTH}, picture)); },  //
        "libyuv", [&] { libyuv::NV12ToABGR(luma, WIDTH, chroma, WIDTH, pixels, stride, WIDTH, HEIGHT); });
}

}  // namespace
}  // namespace tulm::bench

int main() {
    const tulm::RgbaFrame picture = tulm::bench::desktop_picture();
    tulm::bench::measure_tiles(picture);
    tulm::bench::measure_nv12(picture);
}
