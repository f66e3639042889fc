#include "ui/texture.h"

#include "base/error.h"
#include "media/picture.h"
#include "ui/context.h"

namespace tulm::ui {

struct Texture::Owner {
    explicit Owner(platform::Window& on) : window(on), id(on.create_texture()) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { window.destroy_texture(id); }

    platform::Window& window;
    const platform::TextureId id;
    Size size;
};

Texture::Texture(Context& context, ByteView rgba, Size size) : owner_(std::make_shared<Owner>(context.window())) {
    update(rgba, size);
}

void Texture::update(ByteView rgba, Size size) {
    if (rgba.size() != PIXEL_SIZE * size.width * size.height) fatal("a texture's pixels do not match its size");
    owner_->window.fill_texture(owner_->id, rgba, size);
    owner_->size = size;
}

Vec2 Texture::size() const {
    return {static_cast<float>(owner_->size.width), static_cast<float>(owner_->size.height)};
}

uint64_t Texture::id() const {
    return owner_->id;
}

}  // namespace tulm::ui
