// oskatulm-server: runs the rendezvous and relay server until it is interrupted or terminated.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include "server/options.h"
#include "server/server.h"

namespace tulm::server {
namespace {

constexpr int EXIT_BAD_USAGE = 2;

/// Every PC that is online holds a descriptor, and the usual limit of 1024 is only a default. Returns the limit.
rlim_t raise_descriptor_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return FOPEN_MAX;
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_max : before;
}

/// Holds back the signals that end the server, on this thread and on those that it starts, to be waited for instead.
sigset_t block_stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

Result<> serve_until_stopped(const Options& options) {
    umask(S_IRWXG | S_IRWXO);  // Help requests hold people's names and telephone numbers.
    const rlim_t descriptors = raise_descriptor_limit();
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t stop_signals = block_stop_signals();

    const Limits limits{.connections = connections_within(options.connections, descriptors)};
    const auto server = TRY(Server::start(options, limits));
    fmt::print("Listening on {} and UDP port {}\n", server->url(), server->udp_port());
    fmt::print("Takes up to {} connections at once\n", limits.connections);
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    return {};
}

int run(const std::vector<std::string_view>& arguments) {
    if (std::ranges::find(arguments, "--help") != arguments.end()) {
        fmt::print("{}", USAGE);
        return EXIT_SUCCESS;
    }
    const auto options = parse_options(arguments);
    if (!options) {
        fmt::print(stderr, "Error: {}\n\n{}", options.error(), USAGE);
        return EXIT_BAD_USAGE;
    }
    if (const auto served = serve_until_stopped(*options); !served) {
        fmt::print(stderr, "Error: {}\n", served.error());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace
}  // namespace tulm::server

int main(int count, char** arguments) {
    return tulm::server::run({arguments + 1, arguments + count});
}
