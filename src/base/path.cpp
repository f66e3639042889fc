/*
 * Converts between UTF-8 text and paths, going through UTF-16 where a path's units are two bytes
 * wide.
 */
#include "base/path.h"

#include "base/text.h"

namespace tulm {

constexpr bool WIDE_PATHS = sizeof(Path::value_type) == sizeof(char16_t);

Path to_path(std::string_view text) {
    if constexpr (WIDE_PATHS) {
        const std::u16string units = to_utf16(text);
        return Path::string_type(units.begin(), units.end());
    } else {
        return text;
    }
}

std::string path_text(const Path& path) {
    const Path::string_type& native = path.native();
    if constexpr (WIDE_PATHS) {
        return to_utf8(std::u16string(native.begin(), native.end()));
    } else {
        // Bytes that are not UTF-8 become U+FFFD, so such a text does not lead back to the same
        // path.
        return decode_utf8_lossy(Bytes(native.begin(), native.end()));
    }
}

}  // namespace tulm
