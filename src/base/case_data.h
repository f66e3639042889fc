// Unicode's case data, as far as lower-casing needs it. tools/make_case_data.py writes the tables.
#pragma once

#include <cstdint>
#include <span>

namespace tulm::case_data {

/// `first`, `first + stride` and so on up to `last` each have the lower case `delta` characters further on.
struct LowerCaseRun {
    char32_t first;
    char32_t last;
    int32_t delta;
    uint8_t stride;
};

struct CharRange {
    char32_t first;
    char32_t last;
};

/// Sorted, and no two overlap; so are the ranges below. U+0130, whose lower case is two characters, is not here.
[[nodiscard]] std::span<const LowerCaseRun> lower_case();
/// The characters that have case.
[[nodiscard]] std::span<const CharRange> cased();
/// What may stand between a letter and the sigma that ends its word: the case-ignorable characters that are not cased.
[[nodiscard]] std::span<const CharRange> only_case_ignorable();

}  // namespace tulm::case_data
