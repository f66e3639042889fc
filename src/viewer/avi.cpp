#include "viewer/avi.h"

#include <algorithm>
#include <utility>

namespace tulm {
namespace {

/// A chunk starts with its tag and its size.
constexpr uint32_t CHUNK_HEADER_SIZE = 8;
constexpr uint32_t INDEX_ENTRY_SIZE = 16;
constexpr uint32_t MAIN_HEADER_SIZE = 56;
constexpr uint32_t STREAM_HEADER_SIZE = 56;
constexpr uint32_t STREAM_FORMAT_SIZE = 40;
constexpr uint32_t STREAM_LIST_SIZE = 116;
constexpr uint32_t HEADER_LIST_SIZE = 192;
/// Where the "movi" tag stands. The index counts from there.
constexpr uint32_t MOVI_POSITION = 220;
constexpr uint32_t HEADERS_SIZE = 224;

constexpr uint32_t HAS_INDEX = 0x10;
constexpr uint32_t KEY_FRAME = 0x10;
constexpr uint32_t DEFAULT_QUALITY = 0xFFFFFFFF;
constexpr uint32_t MICROSECONDS_PER_FRAME = 1'000'000 / AVI_FRAMES_PER_SECOND;
constexpr std::string_view FRAME_TAG = "00dc";
constexpr std::string_view CODEC = "MJPG";

struct Stream {
    uint32_t width;
    uint32_t height;
    uint32_t frames;
    uint32_t largest_frame;
};

uint64_t padded_chunk_size(size_t content_size) {
    return CHUNK_HEADER_SIZE + content_size + content_size % 2;
}

void write_main_header(ByteWriter& out, const Stream& stream) {
    out.text("avih").u32(MAIN_HEADER_SIZE);
    out.u32(MICROSECONDS_PER_FRAME).u32(AVI_FRAMES_PER_SECOND * stream.largest_frame);
    out.u32(0).u32(HAS_INDEX);             // padding granularity, flags
    out.u32(stream.frames).u32(0).u32(1);  // frames, initial frames, streams
    out.u32(stream.largest_frame).u32(stream.width).u32(stream.height);
    out.u64(0).u64(0);  // reserved
}

void write_stream_header(ByteWriter& out, const Stream& stream) {
    out.text("strh").u32(STREAM_HEADER_SIZE).text("vids").text(CODEC);
    out.u32(0).u16(0).u16(0).u32(0);        // flags, priority, language, initial frames
    out.u32(1).u32(AVI_FRAMES_PER_SECOND);  // scale, rate
    out.u32(0).u32(stream.frames);          // start, length
    out.u32(stream.largest_frame).u32(DEFAULT_QUALITY).u32(0);
    out.i16(0).i16(0).i16(static_cast<int16_t>(stream.width)).i16(static_cast<int16_t>(stream.height));
}

void write_stream_format(ByteWriter& out, const Stream& stream) {
    out.text("strf").u32(STREAM_FORMAT_SIZE);
    out.u32(STREAM_FORMAT_SIZE).u32(stream.width).u32(stream.height);
    out.u16(1).u16(24).text(CODEC);  // planes, bits per pixel
    out.u32(stream.width * stream.height * 3);
    out.u64(0).u64(0);  // resolution, palette
}

}  // namespace

AviWriter::AviWriter(platform::File file, Size picture)
    : file_(std::move(file)), picture_(picture), frames_end_(HEADERS_SIZE) {}

Result<AviWriter> AviWriter::begin(platform::File file, Size picture) {
    AviWriter writer(std::move(file), picture);
    TRY(writer.write_avi_headers(0, 0));
    return writer;
}

uint64_t AviWriter::size_with_frame(size_t jpeg_size) const {
    return frames_end_ + padded_chunk_size(jpeg_size) + padded_chunk_size(INDEX_ENTRY_SIZE * (index_.size() + 1));
}

Result<> AviWriter::add_frame(ByteView jpeg) {
    const auto size = static_cast<uint32_t>(jpeg.size());
    Bytes chunk;
    ByteWriter(chunk).text(FRAME_TAG).u32(size).bytes(jpeg);
    chunk.resize(padded_chunk_size(size));
    TRY(file_.write_all(chunk));

    index_.push_back({.offset = static_cast<uint32_t>(frames_end_ - MOVI_POSITION), .size = size});
    largest_frame_ = std::max(largest_frame_, size);
    frames_end_ += chunk.size();
    return {};
}

Result<> AviWriter::finish() {
    // A frame that could not be written in full may have left some of its bytes there.
    TRY(file_.seek(frames_end_));
    TRY(write_index());
    const uint64_t file_size = frames_end_ + padded_chunk_size(INDEX_ENTRY_SIZE * index_.size());
    TRY(file_.seek(0));
    return write_avi_headers(static_cast<uint32_t>(file_size - CHUNK_HEADER_SIZE),
                             static_cast<uint32_t>(frames_end_ - MOVI_POSITION));
}

Result<> AviWriter::write_avi_headers(uint32_t riff_size, uint32_t movi_size) {
    const Stream stream{.width = static_cast<uint32_t>(picture_.width),
                        .height = static_cast<uint32_t>(picture_.height),
                        .frames = static_cast<uint32_t>(index_.size()),
                        .largest_frame = largest_frame_};
    Bytes headers;
    ByteWriter out(headers);
    out.text("RIFF").u32(riff_size).text("AVI ");
    out.text("LIST").u32(HEADER_LIST_SIZE).text("hdrl");
    write_main_header(out, stream);
    out.text("LIST").u32(STREAM_LIST_SIZE).text("strl");
    write_stream_header(out, stream);
    write_stream_format(out, stream);
    out.text("LIST").u32(movi_size).text("movi");
    return file_.write_all(headers);
}

Result<> AviWriter::write_index() {
    Bytes index;
    ByteWriter out(index);
    out.text("idx1").u32(static_cast<uint32_t>(INDEX_ENTRY_SIZE * index_.size()));
    for (const IndexEntry& entry : index_) out.text(FRAME_TAG).u32(KEY_FRAME).u32(entry.offset).u32(entry.size);
    return file_.write_all(index);
}

}  // namespace tulm
