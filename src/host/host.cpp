#include "host/host.h"

#include <thread>

#include "base/text.h"
#include "base/thread.h"
#include "core/data_folder.h"
#include "core/device_key.h"
#include "core/lan_addresses.h"
#include "core/settings.h"
#include "host/admission.h"
#include "host/input.h"
#include "net/reach.h"
#include "net/registration.h"
#include "net/requests.h"
#include "platform/console.h"

namespace tulm {
namespace {

/// Keeps a failure that lasts, such as a lack of handles, from using up a processor.
constexpr Duration PAUSE_AFTER_FAILED_ACCEPT = 50ms;
constexpr Duration LAN_BIND_RETRY_INTERVAL = 250ms;

[[noreturn]] void lan_accept_loop(const platform::TcpListener& listener, const SharedHost& host) {
    while (true) {
        auto stream = listener.accept();
        if (!stream) {
            std::this_thread::sleep_for(PAUSE_AFTER_FAILED_ACCEPT);
            continue;
        }
        const auto peer = stream->peer_endpoint();
        const auto serve = [host, stream = *stream, perms = host->default_perms.load()](WaitingPlace place) {
            handle_incoming_viewer(std::move(place), stream, *host, peer_address_text(stream), perms);
        };
        // One too many, or no thread to be had: closed at once, so that only this connection is turned away.
        if (!start_connection_thread(*host, peer ? peer->address : "", serve)) stream->shutdown();
    }
}

Result<platform::TcpListener> bind_lan_port(uint16_t port) {
    return platform::TcpListener::bind({"0.0.0.0", port});
}

/// Tries again until the port is free or the deadline has passed.
Result<platform::TcpListener> bind_lan_port_by(uint16_t port, Instant deadline) {
    auto listener = bind_lan_port(port);
    while (!listener && Clock::now() < deadline) {
        std::this_thread::sleep_for(LAN_BIND_RETRY_INTERVAL);
        listener = bind_lan_port(port);
    }
    return listener;
}

/// Returns where it listens, in the form that the server is told; nothing if the port could not be had.
std::string listen_on_lan(const SharedHost& host, uint16_t port, Result<platform::TcpListener> listener) {
    if (!listener) {
        print_line("(local network connections disabled: port {}: {})", port, listener.error());
        return "";
    }
    std::vector<std::string> endpoints;
    for (const std::string& address : lan_ipv4_addresses()) {
        endpoints.push_back(platform::Endpoint{address, listener->port()}.text());
    }
    spawn_detached([host, listener = std::move(*listener)] { lan_accept_loop(listener, host); });
    return join(endpoints, ",");
}

void incoming_internet_thread(WaitingPlace place, HostState& host, const IncomingNotice& notice) {
    if (auto stream = relay_join_request(notice.token)) {
        handle_incoming_viewer(std::move(place), std::move(*stream), host, "internet viewer", notice.perms);
    } else {
        print_line("incoming internet connection failed: {}", stream.error());
    }
}

void register_with_server(const SharedHost& host, DeviceIdentity identity, std::string lan_text) {
    // A notice that finds no place or no thread is let go unanswered: the server then gives up on that viewer.
    const auto take_viewer = [host](IncomingNotice notice) {
        (void)start_connection_thread(*host, std::string(THROUGH_SERVER), [host, notice](WaitingPlace place) {
            incoming_internet_thread(std::move(place), *host, notice);
        });
    };
    start_registration({
        .identity = std::move(identity),
        .lan_text = std::move(lan_text),
        .on_online = [host](bool online) { host->online = online; },
        .on_default_perms = [host](PermissionBits perms) { host->default_perms = perms; },
        .on_incoming = take_viewer,
    });
}

/// In one piece, so that no line of the registration lands inside it.
std::string console_banner(const HostState& host) {
    std::string banner = fmt::format("\nOSKATULM is sharing this screen\n  ID       : {}\n  Password : {}\n",
                                     format_device_id(host.pc_id), host.temp_password.load());
    for (const std::string& address : lan_ipv4_addresses()) {
        banner += fmt::format("  On the same network: {}\n", address);
    }
    return banner + "Press Ctrl+C to stop.\n";
}

}  // namespace

Result<SharedHost> start_lan_host(bool ask_first, Duration port_patience) {
    DeviceIdentity identity = TRY(context(load_identity(), "could not load this PC's ID"));
    // Nobody else would: the service starts the agent again after a crash, and a user the console host.
    release_stuck_input();
    SharedHost host = start_host_without_lan(identity.id);
    host->fingerprint.store(device_fingerprint(device_key().public_key()));
    host->temp_password.store(new_temp_password());
    host->permanent_password.store(load_permanent_password());
    host->ask_first = ask_first;

    const uint16_t port = parse_unsigned<uint16_t>(env_or_empty("OSKATULM_PORT")).value_or(DEFAULT_LAN_PORT);
    auto listener = bind_lan_port(port);
    if (listener || port_patience <= Duration::zero()) {
        register_with_server(host, std::move(identity), listen_on_lan(host, port, std::move(listener)));
        return host;
    }
    // The rest of the host serves meanwhile; the server learns of the listener once it is known whether there is one.
    spawn_detached([host, identity = std::move(identity), port, deadline = Clock::now() + port_patience]() mutable {
        register_with_server(host, std::move(identity), listen_on_lan(host, port, bind_lan_port_by(port, deadline)));
    });
    return host;
}

SharedHost start_host_without_lan(DeviceId pc_id) {
    auto host = std::make_shared<HostState>();
    host->pc_id = pc_id;
    return host;
}

Result<> run_console_host() {
    // A console has no way to ask.
    const SharedHost host = TRY(start_lan_host(false));
    platform::write_output(console_banner(*host));
    park_forever();
}

}  // namespace tulm
