#include "service/version.h"

#include "base/text.h"

namespace tulm {
namespace {

std::vector<uint32_t> version_numbers(std::string_view version) {
    std::vector<uint32_t> numbers;
    for (const std::string_view piece : split(trim(version), '.')) {
        numbers.push_back(parse_unsigned<uint32_t>(piece).value_or(0));
    }
    return numbers;
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
    return version_numbers(candidate) > version_numbers(current);
}

}  // namespace tulm
