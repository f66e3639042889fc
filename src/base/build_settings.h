// What the maker chooses when building the program. The values come from the TULM_* options of CMake.
#pragma once

#include <string_view>

namespace tulm::build {

/// Dotted decimal numbers.
extern const std::string_view VERSION;

/// The host name of the rendezvous and relay server, without scheme or port.
extern const std::string_view SERVER_HOST;

/// The server's IPv4 address, for when its name leads nowhere.
extern const std::string_view FALLBACK_ADDRESS;

/// The HTTPS address, ending in "/", under which updates are published.
extern const std::string_view UPDATE_URL;

/// The Ed25519 public key that signs updates, as 64 hex digits. Empty in a build that accepts no update.
extern const std::string_view RELEASE_KEY;

/// The about-and-licences web page.
extern const std::string_view ABOUT_URL;

/// A root certificate to trust besides the built-in ones. Empty except in test builds.
extern const std::string_view EXTRA_ROOT_PEM;

}  // namespace tulm::build
