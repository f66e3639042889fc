// A client's connection to a web server, with or without TLS. It is one type for both, and hides the TLS engine, so
// that the WebSocket and HTTP templates on top of it are compiled once.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "net/address.h"
#include "net/sockets.h"
#include "net/tls_trust.h"

namespace tulm {

/// Must outlive its operations, which all complete on its strand.
class WebStream {
public:
    explicit WebStream(const Strand& strand);
    ~WebStream();

    /// Tries the server's addresses in turn. The deadline bounds looking them up; use `close` to end the rest.
    Task<Result<>> connect(const HostAndPort& server, Instant deadline);
    Task<Result<>> connect(const platform::Endpoint& address);
    [[nodiscard]] Result<> send_without_delay();
    /// Fails unless the server has a trusted certificate for `host`.
    Task<Result<>> start_tls(const std::string& host, const TlsTrust& trust);
    /// For good: every operation fails, whether it is waiting now or comes later.
    void close();

    /// The server hung up, with or without a farewell from TLS.
    [[nodiscard]] static bool is_end_of_stream(const IoError& error);

    // What Asio and Beast ask of a stream.
    using executor_type = Strand;
    [[nodiscard]] Strand get_executor() { return socket_.get_executor(); }

    template <typename Buffers, typename Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        read_some(first_with_room(buffers), std::forward<Handler>(handler));
    }

    /// Joins the buffers, or a frame's header would travel in a packet of its own and its payload wait behind it.
    template <typename Buffers, typename Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
        outgoing_.resize(std::max(outgoing_.size(), asio::buffer_size(buffers)));
        const size_t size = asio::buffer_copy(asio::buffer(outgoing_), buffers);
        write_all(asio::buffer(outgoing_, size), std::forward<Handler>(handler));
    }

private:
    using Completion = std::move_only_function<void(IoError, size_t)>;
    struct Tls;

    static asio::mutable_buffer first_with_room(const auto& buffers) {
        for (auto next = asio::buffer_sequence_begin(buffers); next != asio::buffer_sequence_end(buffers); ++next) {
            if (const asio::mutable_buffer buffer = *next; buffer.size() > 0) return buffer;
        }
        return {};
    }

    void read_some(asio::mutable_buffer buffer, Completion completion);
    void write_all(asio::const_buffer buffer, Completion completion);

    Tcp::socket socket_;
    std::unique_ptr<Tls> tls_;
    Bytes outgoing_;
    bool closed_ = false;
};

}  // namespace tulm
