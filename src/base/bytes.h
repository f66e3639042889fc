// Byte sequences, little-endian reading and writing, and their hexadecimal and Base64 text forms.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tulm {

static_assert(std::endian::native == std::endian::little, "numbers are copied to and from the wire as they are");

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using ByteSpan = std::span<uint8_t>;
template <size_t N>
using ByteArray = std::array<uint8_t, N>;

[[nodiscard]] inline ByteView as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// The same bytes as characters, unchecked. For bytes from outside see `decode_utf8_lossy`.
[[nodiscard]] inline std::string_view as_text(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] inline Bytes to_bytes(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

/// None unless there are exactly N bytes.
template <size_t N>
[[nodiscard]] std::optional<ByteArray<N>> to_array(ByteView bytes) {
    if (bytes.size() != N) return std::nullopt;
    ByteArray<N> array;
    std::memcpy(array.data(), bytes.data(), N);
    return array;
}

/// Appends to a buffer that it does not own: `ByteWriter(buffer).u8(1).u32(length).text(name)`.
class ByteWriter {
public:
    explicit ByteWriter(Bytes& buffer) : buffer_(buffer) {}

    ByteWriter& u8(uint8_t value) { return number(value); }
    ByteWriter& u16(uint16_t value) { return number(value); }
    ByteWriter& u32(uint32_t value) { return number(value); }
    ByteWriter& u64(uint64_t value) { return number(value); }
    ByteWriter& i16(int16_t value) { return number(value); }
    ByteWriter& flag(bool value) { return u8(value ? 1 : 0); }
    ByteWriter& bytes(ByteView value);
    ByteWriter& text(std::string_view value) { return bytes(as_bytes(value)); }

    /// Overwrites four bytes written earlier: for a length that is known only afterwards.
    void patch_u32(size_t offset, uint32_t value);

private:
    template <std::integral T>
    ByteWriter& number(T value) {
        return bytes(std::bit_cast<ByteArray<sizeof(T)>>(value));
    }

    Bytes& buffer_;
};

/// Consumes a view from the front. Reading past the end yields zeros or nothing and is remembered, so a parser reads
/// its fields and then asks `overrun` once.
class ByteReader {
public:
    explicit ByteReader(ByteView bytes) : rest_(bytes) {}

    uint8_t u8() { return number<uint8_t>(); }
    uint16_t u16() { return number<uint16_t>(); }
    uint32_t u32() { return number<uint32_t>(); }
    uint64_t u64() { return number<uint64_t>(); }
    int16_t i16() { return number<int16_t>(); }
    /// True for any byte but zero.
    bool flag() { return u8() != 0; }
    /// The next `count` bytes. If fewer remain, they are dropped and the view is empty.
    ByteView bytes(size_t count);
    ByteView rest() { return bytes(remaining()); }

    template <size_t N>
    ByteArray<N> array() {
        return to_array<N>(bytes(N)).value_or(ByteArray<N>{});
    }

    [[nodiscard]] size_t remaining() const { return rest_.size(); }
    [[nodiscard]] bool overrun() const { return overrun_; }

private:
    template <std::integral T>
    T number() {
        return std::bit_cast<T>(array<sizeof(T)>());
    }

    ByteView rest_;
    bool overrun_ = false;
};

/// Two lower-case digits a byte.
[[nodiscard]] std::string to_hex(ByteView bytes);
/// Takes digits of either case.
[[nodiscard]] Result<Bytes> from_hex(std::string_view text);
/// The standard alphabet, with padding.
[[nodiscard]] std::string to_base64(ByteView bytes);

}  // namespace tulm
