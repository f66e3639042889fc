#include "platform/question_box.h"

#include "platform/windows/win32.h"

namespace tulm::platform {

bool question_box(std::string_view caption, std::string_view text) {
    constexpr UINT STYLE = MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST;
    return MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(caption).c_str(), STYLE) == IDYES;
}

}  // namespace tulm::platform
