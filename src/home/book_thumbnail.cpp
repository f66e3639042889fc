// The thumbnails of the address book: the last wallpaper that a viewer received from each PC.
#include "core/wallpaper_store.h"
#include "core/whole_file.h"
#include "home/book_widgets.h"
#include "platform/files.h"

namespace tulm {

const ui::Texture* load_book_thumbnail(ui::Context& context, BookPanelState::Thumbnails& cache, const std::string& id) {
    // A viewer replaces the picture by a rename, so its time tells whether there is a new one.
    const Path path = wallpaper_path(id);
    const auto info = platform::file_info(path);
    if (!info) return nullptr;
    const auto cached = cache.find(id);
    if (cached != cache.end() && cached->second.file_time == info->modified) {
        return cached->second.texture ? &*cached->second.texture : nullptr;
    }

    const auto content = read_file(path);
    const auto picture = content ? decode_stored_wallpaper(*content) : Result<RgbaFrame>(fail("no picture"));
    auto& slot = cache[id];
    slot.file_time = info->modified;
    slot.texture.reset();
    if (picture && picture->width > 0 && picture->height > 0)
        slot.texture.emplace(context, picture->pixels, picture->size());
    return slot.texture ? &*slot.texture : nullptr;
}

}  // namespace tulm
