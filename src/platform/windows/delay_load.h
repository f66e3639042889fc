// What a call into a delay-loaded system DLL does when that DLL, or the function in it, is missing: the failure that
// the function's signature has, so that the feature fails as when the system refuses it and the program goes on.
#pragma once

#include "platform/windows/win32.h"

#include <delayimp.h>

namespace tulm::platform::win {

/// The runtime's delay-load helper calls this when it could not load a DLL (`dliFailLoadLib`: the module to use
/// instead) or could not find a function in it (`dliFailGetProc`: the address to call instead). A function whose
/// signature has no failure ends the program, with a message that names it and its DLL.
FARPROC WINAPI delay_load_failed(unsigned notice, DelayLoadInfo* info);

}  // namespace tulm::platform::win
