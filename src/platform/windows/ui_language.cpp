#include "platform/ui_language.h"

#include "platform/windows/win32.h"

namespace tulm::platform {

uint16_t ui_language_id() {
    return GetUserDefaultUILanguage();
}

}  // namespace tulm::platform
