// Writes an AVI 1.0 file with one Motion-JPEG stream.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"
#include "platform/files.h"

namespace tulm {

inline constexpr uint32_t AVI_FRAMES_PER_SECOND = 5;
/// The format's sizes and offsets have 32 bits.
inline constexpr uint64_t MAX_AVI_SIZE = std::numeric_limits<uint32_t>::max();

class AviWriter {
public:
    /// Writes provisional headers into an empty file.
    [[nodiscard]] static Result<AviWriter> begin(platform::File file, Size picture);

    /// How large the file would be if it were finished after one more frame of this many bytes.
    [[nodiscard]] uint64_t size_with_frame(size_t jpeg_size) const;
    [[nodiscard]] Result<> add_frame(ByteView jpeg);
    /// Writes the index and the final headers. Only then is the file complete.
    [[nodiscard]] Result<> finish();

private:
    struct IndexEntry {
        uint32_t offset;
        uint32_t size;
    };

    AviWriter(platform::File file, Size picture);

    [[nodiscard]] Result<> write_avi_headers(uint32_t riff_size, uint32_t movi_size);
    [[nodiscard]] Result<> write_index();

    platform::File file_;
    Size picture_;
    std::vector<IndexEntry> index_;
    uint32_t largest_frame_ = 0;
    uint64_t frames_end_;
};

}  // namespace tulm
