#include "service/manifest.h"

#include "base/text.h"
#include "service/version.h"

namespace tulm {
namespace {

constexpr std::string_view UPDATE_LABEL = "OSKATULM";

Result<std::string_view> required_field(std::string_view text, std::string_view key) {
    const auto value = json_string_field(text, key);
    if (!value) return fail(ErrorKind::InvalidData, "no {}", key);
    return *value;
}

template <typename Array>
Result<Array> hex_field(std::string_view text, std::string_view key) {
    const std::string_view digits = TRY(required_field(text, key));
    const auto value = to_array<sizeof(Array)>(TRY(from_hex(digits)));
    if (!value) return fail(ErrorKind::InvalidData, "bad {}", key);
    return *value;
}

}  // namespace

std::optional<std::string_view> json_string_field(std::string_view text, std::string_view key) {
    const std::string quoted_key = fmt::format("\"{}\"", key);
    const size_t at = text.find(quoted_key);
    if (at == std::string_view::npos) return std::nullopt;
    const auto opened = split_once(text.substr(at + quoted_key.size()), '"');
    const auto closed = opened ? split_once(opened->after, '"') : std::nullopt;
    return closed ? std::optional(closed->before) : std::nullopt;
}

Result<std::optional<UpdateInfo>> parse_manifest(std::string_view text, std::string_view current_version) {
    if (!is_valid_utf8(text)) return fail(ErrorKind::InvalidData, "the manifest is not UTF-8 text");
    const std::string_view version = TRY(required_field(text, "version"));
    if (!is_newer_version(version, current_version)) return std::nullopt;
    const auto digest = TRY(hex_field<Digest>(text, "sha256"));
    const auto signature = TRY(hex_field<Signature>(text, "signature"));
    return UpdateInfo{std::string(version), digest, signature};
}

Result<> verify_release(const UpdateInfo& update, ByteView program, std::string_view release_key_hex) {
    if (sha256({program}) != update.sha256) return fail("the downloaded file is damaged (checksum differs)");
    const auto key = to_array<sizeof(PublicKey)>(from_hex(trim(release_key_hex)).value_or(Bytes{}));
    if (!key) return fail("bad release key");
    const std::string message = fmt::format("{} {} {}", UPDATE_LABEL, update.version, to_hex(update.sha256));
    if (!verify_signature(*key, as_bytes(message), update.signature)) {
        return fail("the downloaded file is not signed by BRENNIK");
    }
    return {};
}

}  // namespace tulm
