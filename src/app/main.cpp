#include "app/dispatch.h"
#include "platform/system.h"

int main() {
    using namespace tulm;
    platform::become_dpi_aware();
    platform::load_direct3d();
    platform::exit_process(main_dispatch(platform::arguments()));
}
