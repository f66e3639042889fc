#include "platform/windows/painting.h"

namespace tulm::platform::win {

void draw_text(HDC context, std::string_view text, Rect bounds, const TextStyle& style, UINT format) {
    const Selection font(context, CreateFontW(-style.height, 0, 0, 0, style.weight, FALSE, FALSE, FALSE,
                                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, style.quality,
                                              DEFAULT_PITCH, widen(style.face).c_str()));
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, to_colorref(style.colour));
    const std::wstring wide = widen(text);
    RECT rectangle{bounds.x, bounds.y, bounds.right(), bounds.bottom()};
    DrawTextW(context, wide.c_str(), static_cast<int>(wide.size()), &rectangle, format | DT_NOPREFIX);
}

}  // namespace tulm::platform::win
