#include "base/bytes.h"

#include <sodium.h>

namespace tulm {

ByteWriter& ByteWriter::bytes(ByteView value) {
    buffer_.insert(buffer_.end(), value.begin(), value.end());
    return *this;
}

void ByteWriter::patch_u32(size_t offset, uint32_t value) {
    if (offset + sizeof value > buffer_.size()) fatal("patch outside the buffer");
    std::memcpy(buffer_.data() + offset, &value, sizeof value);
}

ByteView ByteReader::bytes(size_t count) {
    if (count > rest_.size()) {
        overrun_ = true;
        rest_ = {};
        return {};
    }
    const ByteView taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
}

std::string to_hex(ByteView bytes) {
    std::string text(bytes.size() * 2, '\0');
    if (!bytes.empty()) sodium_bin2hex(text.data(), text.size() + 1, bytes.data(), bytes.size());
    return text;
}

Result<Bytes> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return fail(ErrorKind::InvalidData, "Odd number of digits");
    Bytes bytes(text.size() / 2);
    if (!bytes.empty() &&
        sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, nullptr, nullptr) != 0) {
        return fail(ErrorKind::InvalidData, "not a hexadecimal digit");
    }
    return bytes;
}

std::string to_base64(ByteView bytes) {
    constexpr int VARIANT = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_encoded_len(bytes.size(), VARIANT) - 1, '\0');
    if (!bytes.empty()) sodium_bin2base64(text.data(), text.size() + 1, bytes.data(), bytes.size(), VARIANT);
    return text;
}

}  // namespace tulm
