// The roles of the command line. Each reads its arguments and variables, and calls the module that does the work.
#pragma once

#include <span>
#include <string>

#include "base/error.h"

namespace tulm {

/// Those after the command's name; at least as many as the command table requires.
using Arguments = std::span<const std::string>;
/// Returns the exit code.
using Role = Result<int> (*)(Arguments);

namespace roles {

Result<int> home(Arguments);
Result<int> home_minimized(Arguments);
Result<int> connect(Arguments arguments);

Result<int> host(Arguments);
Result<int> probe(Arguments arguments);
Result<int> selftest(Arguments arguments);
Result<int> run(Arguments arguments);
Result<int> wake(Arguments arguments);

Result<int> version(Arguments);
Result<int> update(Arguments);
Result<int> update_quietly(Arguments);

Result<int> service(Arguments);
Result<int> agent(Arguments);
Result<int> install(Arguments);
Result<int> install_for_msi(Arguments arguments);
Result<int> uninstall(Arguments);
Result<int> stop_service(Arguments);
Result<int> apply(Arguments arguments);

}  // namespace roles
}  // namespace tulm
