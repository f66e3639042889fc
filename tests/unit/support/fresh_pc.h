// A fixture that gives each test a PC of its own: a new fake system whose folders lie in one temporary folder.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/path.h"

namespace tulm::test {

class FreshPc : public testing::Test {
protected:
    FreshPc();
    ~FreshPc() override;

    /// Holds "user" (`USERPROFILE`), "appdata", "ProgramData", "Program Files", "Windows", "temp" and "program".
    const Path root;
};

/// Points the fake system's folders into `root`, which it creates: what FreshPc does for each test.
void set_up_pc(const Path& root);

/// Creates the folder too.
void write_text(const Path& path, std::string_view text);
/// "(missing)" if the file cannot be read.
[[nodiscard]] std::string read_text(const Path& path);

/// All that the product has written to standard output.
[[nodiscard]] std::string console_output();

}  // namespace tulm::test
