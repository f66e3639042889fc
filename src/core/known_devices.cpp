#include "core/known_devices.h"

#include "base/text.h"
#include "core/data_folder.h"
#include "core/whole_file.h"

namespace tulm {
namespace {

/// One line for each PC: its ID, a tab and its fingerprint.
Path known_devices_path() {
    return data_dir() / "known_devices.txt";
}

bool other_device_line(std::string_view line, std::string_view id) {
    const auto entry = split_once(line, '\t');
    return entry && entry->before != id;
}

}  // namespace

KnownDeviceCheck check_known_device(std::string_view peer_id, std::string_view fingerprint) {
    using enum KnownDeviceCheck::Verdict;
    const std::string id = without_white_space(peer_id);
    const std::string list = decode_utf8_lossy(read_file(known_devices_path()).value_or(Bytes{}));
    for (const std::string_view line : split_lines(list)) {
        if (const auto entry = split_once(line, '\t'); entry && entry->before == id) {
            return {entry->after == fingerprint ? Same : Changed, std::string(entry->after)};
        }
    }
    return {};
}

void remember_device(std::string_view peer_id, std::string_view fingerprint) {
    const auto stored = read_file_or_empty(known_devices_path());
    if (!stored) return;  // Writing now would forget every other PC.

    const std::string id = without_white_space(peer_id);
    std::string list;
    for (const std::string_view line : split_lines(as_text(*stored))) {
        if (other_device_line(line, id)) list.append(line).append("\n");
    }
    list += fmt::format("{}\t{}\n", id, fingerprint);
    // Unsaved, the viewer only warns about this PC again next time.
    (void)store_file(known_devices_path(), as_bytes(list));
}

}  // namespace tulm
