/*
 * Decodes the embedded logo and uploads its pixels as a texture; a logo that can't be decoded is
 * fatal.
 */
#include "embedded/logo_png.h"
#include "media/picture_file.h"
#include "ui/context.h"
#include "ui/texture.h"

namespace tulm::ui {

Texture load_logo(Context& context) {
    const auto logo = decode_picture(as_bytes(embedded::logo_png()));
    if (!logo) fatal("the built-in logo is damaged");
    return {context, logo->pixels, logo->size()};
}

}  // namespace tulm::ui
