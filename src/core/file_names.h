// The names under which files travel, and where and as what a received file is saved. A name that comes from the peer
// can choose one of a few folders and a plain file name in it, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/path.h"

namespace tulm {

/// The folder on the receiving PC.
enum class Destination : uint8_t { Default, Desktop, Documents, Downloads };

/// "desktop", "documents" or "downloads"; any other word is the default folder.
[[nodiscard]] Destination parse_destination(std::string_view word);

/// The last component of a local path, or "file" if it has none.
[[nodiscard]] std::string display_file_name(const Path& path);
/// The name for `FileStart`, such as "desktop/a.txt".
[[nodiscard]] std::string wire_file_name(Destination destination, std::string_view name);

struct ReceivedName {
    Destination destination = Destination::Default;
    /// Never empty, and never a path or a device to Windows.
    std::string name;

    bool operator==(const ReceivedName&) const = default;
};
[[nodiscard]] ReceivedName parse_wire_file_name(std::string_view text);

/// Every character that Windows forbids in a name, every control character and every format character becomes "_".
[[nodiscard]] std::string clean_file_name(std::string_view name);
/// "report (1).pdf"
[[nodiscard]] std::string numbered_file_name(std::string_view name, int number);

}  // namespace tulm
