// The files in the data folder that the program reads back: this PC's identity and device key, the PCs it has met,
// and the settings. Another process, or a damaged disk, may have left anything in them.
#include <algorithm>
#include <filesystem>

#include "base/text.h"
#include "core/data_folder.h"
#include "core/device_key.h"
#include "core/i18n.h"
#include "core/identity.h"
#include "core/known_devices.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "fuzz_support.h"

namespace tulm::fuzz {
namespace {

/// One piece of the input for each, in this order.
constexpr std::string_view FILES[] = {IDENTITY_FILE, "known_devices.txt", ASK_FILE,    AUTO_UPDATE_FILE,
                                      LANGUAGE_FILE, "permanent.bin",     "device.key"};

}  // namespace

std::vector<Bytes> seeds() {
    const std::string fingerprint = "5647-5AA7-5463-474C";
    return {
        joined({as_bytes("123456789 " + std::string(64, 'a') + "\n"),
                as_bytes("987654321\t" + fingerprint + "\n111222333\tAB-CD\n"), as_bytes("0\n"), as_bytes(" 1 "),
                as_bytes("fr"), as_bytes("secret"), as_bytes(""), as_bytes("987 654 321"), as_bytes(fingerprint)}),
        joined({as_bytes("\xff\xfe"), as_bytes("\t\n\t\t\r\n987654321"), as_bytes(""), as_bytes("\xc3"),
                as_bytes("ar \n")}),
    };
}

}  // namespace tulm::fuzz

/// The files' contents, then a peer's ID and fingerprint. A missing piece leaves its file out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    const auto parts = fuzz::pieces({data, size});
    std::filesystem::remove_all(data_dir());
    for (size_t i = 0; i < std::size(fuzz::FILES) && i < parts.size(); ++i) {
        (void)write_file(data_dir() / fuzz::FILES[i], parts[i]);
    }
    const auto text_of = [&](size_t index) { return index < parts.size() ? as_text(parts[index]) : ""; };
    const std::string_view peer = text_of(std::size(fuzz::FILES));
    const std::string_view fingerprint = text_of(std::size(fuzz::FILES) + 1);

    (void)load_identity();
    (void)load_device_key();
    (void)check_known_device(peer, fingerprint);
    remember_device(peer, fingerprint);
    // A fingerprint is hexadecimal digits and dashes, and an ID is what a user typed.
    const bool is_fingerprint = std::ranges::all_of(
        fingerprint, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
    if (is_fingerprint && is_valid_utf8(peer)) {
        fuzz::expect(check_known_device(peer, fingerprint).verdict == KnownDeviceCheck::Verdict::Same,
                     "a remembered device is known");
    }
    (void)ask_before_accept();
    (void)auto_update_enabled();
    (void)load_language();
    (void)load_permanent_password();
    (void)parse_device_id(peer);
    return 0;
}
