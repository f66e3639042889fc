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

/// The listener's addresses as the server is told them: empty until there is a listener.
using LanText = std::shared_ptr<Guarded<std::string>>;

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
        const Instant due = Clock::now() + AdmissionLimits{}.handshake;
        // One too many, or no thread to be had: closed at once, so that only this connection is turned away.
        if (!start_connection_thread(*host, peer ? peer->address : "", due, serve)) stream->shutdown();
    }
}

Result<platform::TcpListener> bind_lan_port(uint16_t port) {
    return platform::TcpListener::bind({"0.0.0.0", port});
}

void say_lan_is_disabled(uint16_t port, const Error& error) {
    print_line("(local network connections disabled: port {}: {})", port, error);
}

/// Starts to take connections, and returns where it listens, in the form that the server is told.
std::string listen_on_lan(const SharedHost& host, platform::TcpListener listener) {
    std::vector<std::string> endpoints;
    for (const std::string& address : lan_ipv4_addresses()) {
        endpoints.push_back(platform::Endpoint{address, listener.port()}.text());
    }
    spawn_detached([host, listener = std::move(listener)] { lan_accept_loop(listener, host); });
    return join(endpoints, ",");
}

void incoming_internet_thread(WaitingPlace place, HostState& host, const IncomingNotice& notice) {
    // The place's time runs from the notice, through the pairing and its talk, which the caller controls.
    if (auto stream = relay_join_request(notice.token, place.due() - Clock::now())) {
        handle_incoming_viewer(std::move(place), std::move(*stream), host, "internet viewer", notice.perms);
    } else {
        print_line("incoming internet connection failed: {}", stream.error());
    }
}

void register_with_server(const SharedHost& host, DeviceIdentity identity, LanText lan_text) {
    // A notice that finds no place or no thread is let go unanswered: the server then gives up on that viewer.
    const auto take_viewer = [host](IncomingNotice notice) {
        const Instant due = Clock::now() + AdmissionLimits{}.through_server;
        (void)start_connection_thread(*host, std::string(THROUGH_SERVER), due, [host, notice](WaitingPlace place) {
            incoming_internet_thread(std::move(place), *host, notice);
        });
    };
    start_registration({
        .identity = std::move(identity),
        .lan_text = [lan_text = std::move(lan_text)] { return lan_text->load(); },
        .on_online = [host](bool online) { host->online = online; },
        .on_default_perms = [host](PermissionBits perms) { host->default_perms = perms; },
        .on_incoming = take_viewer,
    });
}

/// Tries the port until it is free, for as long as the process runs, and registers once it is bound or the patience has
/// run out, whichever comes first.
void wait_for_lan_port(const SharedHost& host, DeviceIdentity identity, uint16_t port, const PortRetry& retry) {
    const auto lan_text = std::make_shared<Guarded<std::string>>();
    std::optional<DeviceIdentity> unregistered(std::move(identity));
    const Instant register_anyway = Clock::now() + retry.patience;
    Duration pause = retry.first_pause;
    auto listener = bind_lan_port(port);
    while (!listener) {
        if (unregistered && Clock::now() >= register_anyway) {
            say_lan_is_disabled(port, listener.error());
            register_with_server(host, *std::exchange(unregistered, std::nullopt), lan_text);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, retry.longest_pause);
        listener = bind_lan_port(port);
    }
    lan_text->store(listen_on_lan(host, std::move(*listener)));
    if (unregistered) register_with_server(host, std::move(*unregistered), lan_text);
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

Result<SharedHost> start_lan_host(bool ask_first, std::optional<PortRetry> retry) {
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
    if (!listener && retry) {
        // The rest of the host serves meanwhile.
        spawn_detached([host, identity = std::move(identity), port, retry = *retry]() mutable {
            wait_for_lan_port(host, std::move(identity), port, retry);
        });
        return host;
    }
    const auto lan_text = std::make_shared<Guarded<std::string>>();
    if (listener) {
        lan_text->store(listen_on_lan(host, std::move(*listener)));
    } else {
        say_lan_is_disabled(port, listener.error());
    }
    register_with_server(host, std::move(identity), lan_text);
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
