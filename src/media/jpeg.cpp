#include "media/jpeg.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tulm {
namespace {

/// The height of the tallest block row, which is what the library works on at a time.
constexpr size_t ROWS_PER_CALL = 16;
/// Each scan of a progressive picture costs a pass over all of it, and takes only a few bytes to ask for.
constexpr int MAX_SCANS = 100;

/// Turns the library's errors, and its warnings of damaged data, into results. The library cannot return from an
/// error, so the trap jumps out of it.
class ErrorTrap : public jpeg_error_mgr {
public:
    ErrorTrap() {
        jpeg_std_error(this);
        error_exit = &escape;
        emit_message = [](j_common_ptr codec, int level) {
            if (level < 0) escape(codec);
        };
    }

    /// While `calls` is inside the library it must hold nothing that has a destructor.
    Result<> run(auto calls) {
        if (setjmp(exit_) != 0) return fail(ErrorKind::InvalidData, "{}", message_.data());
        calls();
        return {};
    }

    [[noreturn]] static void escape_with(j_common_ptr codec, const char* message) {
        auto& trap = static_cast<ErrorTrap&>(*codec->err);
        std::snprintf(trap.message_.data(), trap.message_.size(), "%s", message);
        std::longjmp(trap.exit_, 1);
    }

private:
    [[noreturn]] static void escape(j_common_ptr codec) {
        std::array<char, JMSG_LENGTH_MAX> message;
        codec->err->format_message(codec, message.data());
        escape_with(codec, message.data());
    }

    std::jmp_buf exit_{};
    std::array<char, JMSG_LENGTH_MAX> message_{};
};

/// Collects the coded bytes in a buffer that grows to fit and serves one picture after the other.
class GrowingDestination : public jpeg_destination_mgr {
public:
    GrowingDestination() : jpeg_destination_mgr{} {
        init_destination = [](j_compress_ptr codec) { of(codec).continue_at(0); };
        empty_output_buffer = [](j_compress_ptr codec) -> boolean {
            of(codec).grow();
            return TRUE;
        };
        term_destination = [](j_compress_ptr) {};
    }

    [[nodiscard]] ByteView written() const { return ByteView(buffer_).first(buffer_.size() - free_in_buffer); }

private:
    static GrowingDestination& of(j_compress_ptr codec) { return static_cast<GrowingDestination&>(*codec->dest); }

    void continue_at(size_t offset) {
        next_output_byte = buffer_.data() + offset;
        free_in_buffer = buffer_.size() - offset;
    }

    void grow() {
        const size_t full = buffer_.size();
        buffer_.resize(2 * full);
        continue_at(full);
    }

    Bytes buffer_ = Bytes(64 * 1024);
};

/// The next few rows, as the library takes them. It only reads those that it encodes, but does not say so in its types.
struct RowBatch {
    RowBatch(const RgbaView& picture, JDIMENSION first)
        : count(std::min<JDIMENSION>(ROWS_PER_CALL, picture.size.height - first)) {
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = const_cast<uint8_t*>(picture.row(first + i));
    }

    JDIMENSION count;
    std::array<JSAMPROW, ROWS_PER_CALL> rows;
};

void limit_scans(j_common_ptr codec) {
    if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > MAX_SCANS) {
        ErrorTrap::escape_with(codec, "too many scans");
    }
}

}  // namespace

struct JpegEncoder::State {
    ErrorTrap trap;
    GrowingDestination destination;
    jpeg_compress_struct codec{.err = &trap};
};

JpegEncoder::JpegEncoder(int quality) : state_(std::make_unique<State>()) {
    jpeg_compress_struct& codec = state_->codec;
    const Result<> created = state_->trap.run([&] {
        jpeg_create_compress(&codec);
        codec.dest = &state_->destination;
        codec.in_color_space = JCS_EXT_RGBX;
        codec.input_components = PIXEL_SIZE;
        jpeg_set_defaults(&codec);
        jpeg_set_quality(&codec, quality, TRUE);
    });
    if (!created) fatal(created.error().full_text());
}

JpegEncoder::~JpegEncoder() {
    jpeg_destroy_compress(&state_->codec);
}

Result<Bytes> JpegEncoder::encode(const RgbaView& picture) {
    jpeg_compress_struct& codec = state_->codec;
    TRY(state_->trap.run([&] {
        jpeg_abort_compress(&codec);  // An earlier picture may have failed half-way.
        codec.image_width = picture.size.width;
        codec.image_height = picture.size.height;
        jpeg_start_compress(&codec, TRUE);
        while (codec.next_scanline < codec.image_height) {
            RowBatch batch(picture, codec.next_scanline);
            jpeg_write_scanlines(&codec, batch.rows.data(), batch.count);
        }
        jpeg_finish_compress(&codec);
    }));
    return to_bytes(state_->destination.written());
}

struct JpegDecoder::State {
    ErrorTrap trap;
    jpeg_progress_mgr progress{.progress_monitor = &limit_scans};
    jpeg_decompress_struct codec{.err = &trap};
};

JpegDecoder::JpegDecoder() : state_(std::make_unique<State>()) {
    const Result<> created = state_->trap.run([&] { jpeg_create_decompress(&state_->codec); });
    if (!created) fatal(created.error().full_text());
    state_->codec.progress = &state_->progress;
}

JpegDecoder::~JpegDecoder() {
    jpeg_destroy_decompress(&state_->codec);
}

Result<> JpegDecoder::decode(ByteView jpeg, RgbaFrame& picture, Size largest) {
    jpeg_decompress_struct& codec = state_->codec;
    TRY(state_->trap.run([&] {
        jpeg_abort_decompress(&codec);  // An earlier picture may have failed half-way.
        jpeg_mem_src(&codec, jpeg.data(), jpeg.size());
        jpeg_read_header(&codec, TRUE);
    }));
    const Size size = TRY(checked_picture_size(codec.image_width, codec.image_height));
    if (size.width > largest.width || size.height > largest.height) {
        return fail(ErrorKind::InvalidData, "picture larger than {}x{}", largest.width, largest.height);
    }
    picture.reshape(size);
    return state_->trap.run([&] {
        codec.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&codec);
        while (codec.output_scanline < codec.output_height) {
            RowBatch batch(picture, codec.output_scanline);
            jpeg_read_scanlines(&codec, batch.rows.data(), batch.count);
        }
        jpeg_finish_decompress(&codec);
    });
}

Result<Bytes> encode_jpeg(const RgbaView& picture, int quality) {
    return JpegEncoder(quality).encode(picture);
}

Result<RgbaFrame> decode_jpeg(ByteView jpeg) {
    RgbaFrame picture;
    TRY(JpegDecoder().decode(jpeg, picture));
    return picture;
}

}  // namespace tulm
