#include "core/identity.h"

#include "base/crypto.h"
#include "base/text.h"
#include "core/data_folder.h"
#include "core/whole_file.h"

namespace tulm {
namespace {

constexpr size_t ID_DIGITS = 9;
constexpr uint32_t LOWEST_ID = 100'000'000;
constexpr uint32_t HIGHEST_ID = 999'999'999;
constexpr size_t KEY_SIZE = 32;

std::optional<DeviceIdentity> parse_identity(ByteView content) {
    if (!is_valid_utf8(as_text(content))) return std::nullopt;
    const auto words = split_words(as_text(content));
    const auto id = words.size() >= 2 ? parse_unsigned<DeviceId>(words[0]) : std::nullopt;
    if (!id) return std::nullopt;
    return DeviceIdentity{*id, std::string(words[1])};
}

Result<Bytes> new_identity_line() {
    const DeviceId id = LOWEST_ID + random_below(HIGHEST_ID - LOWEST_ID + 1);
    return to_bytes(as_bytes(fmt::format("{} {}\n", id, to_hex(random_bytes<KEY_SIZE>()))));
}

}  // namespace

Result<DeviceIdentity> load_identity() {
    const auto usable = [](ByteView content) { return parse_identity(content).has_value(); };
    auto identity = parse_identity(TRY(read_or_create_file(data_dir() / IDENTITY_FILE, usable, new_identity_line)));
    if (!identity) return fail(ErrorKind::InvalidData, "{} is damaged", IDENTITY_FILE);
    return std::move(*identity);
}

std::optional<DeviceId> parse_device_id(std::string_view text) {
    const std::string digits = without_white_space(text);
    return is_digits(digits, ID_DIGITS) ? parse_unsigned<DeviceId>(digits) : std::nullopt;
}

std::string format_device_id(DeviceId id) {
    constexpr DeviceId GROUP = 1000;
    return id < GROUP ? std::to_string(id) : fmt::format("{} {:03}", format_device_id(id / GROUP), id % GROUP);
}

std::vector<std::string> id_strings(std::span<const DeviceId> ids) {
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    for (const DeviceId id : ids) texts.push_back(std::to_string(id));
    return texts;
}

}  // namespace tulm
