#include "net/registration.h"

#include "base/thread.h"
#include "base/utility.h"
#include "net/server_lines.h"
#include "net/server_link.h"
#include "net/wake.h"
#include "platform/console.h"

namespace tulm {
namespace {

void handle_notice(std::string_view text, const Registration& registration) {
    const std::optional<ServerNotice> notice = read_notice(text);
    if (!notice) return;
    std::visit(Overloaded{[&](const IncomingNotice& incoming) { registration.on_incoming(incoming); },
                          [&](const PermsNotice& change) { registration.on_default_perms(change.perms); },
                          [](const WakeNotice& wake) { send_wake_packet(wake.mac_text); }},
               *notice);
}

Task<Result<RelaySocket>> register_once(const std::string& line, Duration limit) {
    Result<ServerReply> reply = co_await relay_request(line, limit);
    if (!reply) co_return fail(reply.error());
    if (const Result<> accepted = read_register_reply(reply->text); !accepted) co_return fail(accepted.error());
    co_return std::move(reply->socket);
}

/// Serves the connection for as long as it lasts, and returns what ended it.
Task<Error> stay_registered(RelaySocket socket, const Registration& registration) {
    for (;;) {
        const Result<RelayMessage> message = co_await socket.receive_pinging(registration.keep_alive_period);
        if (!message) co_return message.error();
        if (message->kind == RelayMessage::Kind::Closed) co_return Error("connection closed");
        if (message->kind == RelayMessage::Kind::Text) handle_notice(as_text(message->payload), registration);
    }
}

Task<> relay_register_loop(Registration registration, std::string mac_text, std::stop_token stop) {
    while (!stop.stop_requested()) {
        const std::string line = register_line(registration.identity, registration.lan_text(), mac_text);
        Result<RelaySocket> socket = co_await register_once(line, registration.reply_limit);
        if (socket) {
            print_line("Online: other PCs can now reach this one by its ID over the internet.");
            registration.on_online(true);
            const Error loss = co_await stay_registered(std::move(*socket), registration);
            print_line("Lost the OSKATULM server ({}), reconnecting...", loss);
        } else {
            print_line("Internet connections unavailable: {}. Retrying...", socket.error());
        }
        registration.on_online(false);
        co_await pause_until(Clock::now() + registration.retry_pause);
    }
}

}  // namespace

void start_registration(Registration registration, std::stop_token stop) {
    // Listing the adapters can take seconds, which neither the caller nor the runtime's threads have to spare.
    spawn_detached([registration = std::move(registration), stop = std::move(stop)] {
        spawn_task(new_strand(), relay_register_loop(registration, physical_mac_addresses(), stop));
    });
}

}  // namespace tulm
