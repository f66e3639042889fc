// Pens, brushes and text for the windows that this program paints with GDI.
#pragma once

#include <string_view>

#include "base/colour.h"
#include "base/geometry.h"
#include "platform/windows/win32.h"

namespace tulm::platform::win {

[[nodiscard]] inline COLORREF to_colorref(Rgb colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

/// Takes a new pen, brush, font or bitmap, and keeps it selected into a device context until it deletes it. A stock
/// object survives that.
class Selection {
public:
    Selection(HDC context, HGDIOBJ object)
        : context_(context), object_(object), previous_(SelectObject(context, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        SelectObject(context_, previous_);
        DeleteObject(object_);
    }

private:
    HDC context_;
    HGDIOBJ object_;
    HGDIOBJ previous_;
};

struct TextStyle {
    std::string_view face;
    /// Of the characters, in pixels.
    int height = 0;
    int weight = FW_NORMAL;
    DWORD quality = DEFAULT_QUALITY;
    Rgb colour;
};

/// Leaves the background as it is. `format` holds the flags of `DrawTextW`; an "&" is an ordinary character.
void draw_text(HDC context, std::string_view text, Rect bounds, const TextStyle& style, UINT format);

}  // namespace tulm::platform::win
