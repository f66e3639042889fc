#include "fakes/ui_language.h"

#include "platform/ui_language.h"

namespace tulm::platform {

uint16_t ui_language_id() {
    return fake::ui_language_id;
}

}  // namespace tulm::platform
