#include "support/fresh_pc.h"

#include <fstream>
#include <sstream>

#include "base/crypto.h"
#include "fakes/services.h"
#include "fakes/system.h"

namespace tulm::test {

FreshPc::FreshPc()
    : root(std::filesystem::temp_directory_path() / fmt::format("oskatulm مجلد {:x}", random_number<uint64_t>())) {
    set_up_pc(root);
}

FreshPc::~FreshPc() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void set_up_pc(const Path& root) {
    const auto folder = [&](std::string_view name) {
        std::filesystem::create_directories(root / name);
        return root / name;
    };
    fakes::administration().store({});
    fakes::system().store({
        .environment = {{"USERPROFILE", folder("user")},
                        {"APPDATA", folder("appdata")},
                        {"ProgramData", folder("ProgramData")},
                        {"ProgramFiles", folder("Program Files")}},
        .program_path = folder("program") / "OSKATULM.exe",
        .windows_folder = folder("Windows"),
        .temp_folder = folder("temp"),
    });
}

void write_text(const Path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const Path& path) {
    const std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : "(missing)";
}

std::string console_output() {
    return fakes::system().lock()->output;
}

}  // namespace tulm::test
