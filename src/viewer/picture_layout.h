// Where the remote picture lies in the window, and how window positions map to positions on the remote screen.
#pragma once

#include <optional>

#include "core/protocol.h"
#include "ui/geometry.h"

namespace tulm {

/// The part of the remote picture that is shown enlarged, in fractions of the picture.
using Zoom = ui::Rect;

struct PictureLayout {
    /// The picture fitted into the panel. Only positions in here are on the picture.
    ui::Rect picture_area;
    /// Where the whole picture would be drawn. Under a zoom this reaches beyond `picture_area`.
    ui::Rect picture_rect;

    /// A position outside the picture lands on its nearest edge.
    [[nodiscard]] RemotePoint to_remote_point(Vec2 position) const;
    [[nodiscard]] Vec2 to_fractions(Vec2 position) const;
    [[nodiscard]] Vec2 to_window(Vec2 fractions) const;
    /// Width divided by height.
    [[nodiscard]] float aspect() const;
};

[[nodiscard]] PictureLayout lay_out_picture(ui::Rect panel, Vec2 picture_size, const std::optional<Zoom>& zoom);

/// The zoom after the user has dragged `frame` over the picture as it is shown under `current`.
[[nodiscard]] std::optional<Zoom> zoom_to_frame(const std::optional<Zoom>& current, ui::Rect frame,
                                                const PictureLayout& layout);

}  // namespace tulm
