// The update manifest that the agent fetches, the version order it compares by, and the check of the download.
#include "service/manifest.h"
#include "base/build_settings.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "service/version.h"

namespace tulm::fuzz {

std::vector<Bytes> seeds() {
    const std::string manifest = fmt::format(R"({{"version": "0.99.1", "sha256": "{}", "signature": "{}"}})",
                                             std::string(64, 'a'), std::string(128, '0'));
    return {to_bytes(as_bytes(manifest)), joined({as_bytes(manifest), as_bytes("release"), as_bytes("1.2.x")}),
            to_bytes(as_bytes(R"({"version":"0.11.4.1","sha256":"","signature":"zz"})"))};
}

}  // namespace tulm::fuzz

/// The manifest, the downloaded file and a version to compare with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    const auto parts = fuzz::pieces({data, size});
    const std::string_view manifest = as_text(parts[0]);
    const ByteView program = parts.size() > 1 ? parts[1] : ByteView{};
    const std::string_view version = parts.size() > 2 ? as_text(parts[2]) : build::VERSION;

    (void)is_newer_version(version, build::VERSION);
    (void)is_newer_version(build::VERSION, version);
    if (const auto update = parse_manifest(manifest, version); update && *update) {
        fuzz::expect(is_newer_version((*update)->version, version), "only a newer version is offered");
        (void)verify_release(**update, program, build::RELEASE_KEY);
        (void)verify_release(**update, program, version);
    }
    return 0;
}
