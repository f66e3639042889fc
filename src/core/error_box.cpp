#include "core/error_box.h"

#include <array>

#include "core/data_folder.h"
#include "core/i18n.h"
#include "platform/system.h"

namespace tulm {
namespace {

struct Explanation {
    std::string_view phrase;
    TextKey text;
    /// The error itself follows, for whoever has to find out why.
    bool with_details = false;
};

/// The first that matches decides.
constexpr std::array EXPLANATIONS{
    Explanation{"wrong code", TextKey::WrongPassword},
    Explanation{"too many attempts", TextKey::TooManyAttempts},
    Explanation{"declined by the other PC", TextKey::ConnectionDeclined},
    Explanation{"is not online", TextKey::PcNotOnline},
    Explanation{"could not reach the OSKATULM server", TextKey::ServerUnreachable, true},
};

}  // namespace

void show_error_box(std::string_view text) {
    using enum platform::ReadingOrder;
    platform::error_box(PRODUCT_NAME, text, is_right_to_left(load_language()) ? RightToLeft : LeftToRight);
}

std::string connect_error_text(const Error& error) {
    std::string details = error.full_text();
    for (const Explanation& explanation : EXPLANATIONS) {
        if (!details.contains(explanation.phrase)) continue;
        const std::string_view text = ui_text(load_language(), explanation.text);
        return explanation.with_details ? fmt::format("{}\n\n({})", text, details) : std::string(text);
    }
    return details;
}

}  // namespace tulm
