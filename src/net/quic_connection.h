// One QUIC connection with one bidirectional stream, over ngtcp2. It has no socket and no clock: datagrams and the time
// go in, and datagrams come out.
#pragma once

#include <memory>
#include <optional>

#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <ngtcp2/ngtcp2_crypto_ossl.h>

#include "net/quic_tls.h"
#include "net/send_queue.h"
#include "net/sockets.h"

namespace tulm {

class QuicConnection {
public:
    struct Packet {
        /// Valid until the next packet is made.
        ByteView payload;
        Udp::endpoint receiver;
    };

    [[nodiscard]] static Result<std::unique_ptr<QuicConnection>> connect(const Udp::endpoint& server, Instant now);
    /// Null if the datagram does not open a connection.
    [[nodiscard]] static Result<std::unique_ptr<QuicConnection>> accept(ByteView datagram, const Udp::endpoint& client,
                                                                        Instant now);

    QuicConnection(const QuicConnection&) = delete;
    QuicConnection& operator=(const QuicConnection&) = delete;
    ~QuicConnection();

    void receive(ByteView datagram, const Udp::endpoint& sender, Instant now);

    /// Packets leave in bursts, which pacing keeps apart: `begin_burst`, `next_packet` until there is none, and
    /// `end_burst`. The next one is due after any change, and at `next_burst_time` at the latest.
    void begin_burst(Instant now);
    [[nodiscard]] std::optional<Packet> next_packet(Instant now);
    void end_burst(Instant now);
    [[nodiscard]] Instant next_burst_time() const;

    /// The client has opened the stream, and this side knows it.
    [[nodiscard]] bool stream_open() const { return stream_open_; }
    void write(ByteView bytes) { outgoing_.push(bytes); }
    void finish_writing() { finishing_ = true; }
    [[nodiscard]] size_t unsent_size() const { return outgoing_.unsent_size(); }
    /// The stream's end has been sent, and the peer has every byte before it.
    [[nodiscard]] bool delivered() const { return finish_sent_ && outgoing_.all_acknowledged(); }

    [[nodiscard]] bool has_received() const { return !received_.empty(); }
    /// Hands over what has arrived, and lets the peer send as much again.
    void take_received(Bytes& bytes);
    [[nodiscard]] bool peer_finished() const { return peer_finished_; }

    void close(Instant now);
    /// Why the connection has ended, once it has. What has arrived can still be taken.
    [[nodiscard]] const std::optional<Error>& end() const { return end_; }
    /// What tells the peer of the end, if it needs telling, and for how long it may have to be told again.
    [[nodiscard]] const std::optional<Packet>& farewell() const { return farewell_; }
    [[nodiscard]] Duration closing_period() const;

private:
    /// What fits every path. Finding out that more fits would need datagrams that must not be fragmented.
    static constexpr size_t PACKET_SIZE = NGTCP2_MAX_UDP_PAYLOAD_SIZE;

    explicit QuicConnection(QuicTlsSession tls) : tls_(std::move(tls)) {}

    static ngtcp2_callbacks callbacks();
    [[nodiscard]] Result<> adopt(int creation_status, ngtcp2_conn* connection);
    [[nodiscard]] int read_packet(ByteView datagram, const Udp::endpoint& sender, Instant now);
    [[nodiscard]] ngtcp2_ssize write_packet(ngtcp2_path& path, bool with_stream, Instant now);
    [[nodiscard]] size_t burst_allowance(Instant now) const;
    void end_with_status(int status, Instant now);
    void write_farewell(const ngtcp2_ccerr& reason, Instant now);

    std::unique_ptr<ngtcp2_conn, FreeWith<ngtcp2_conn_del>> connection_;
    std::unique_ptr<ngtcp2_crypto_ossl_ctx, FreeWith<ngtcp2_crypto_ossl_ctx_del>> crypto_;
    QuicTlsSession tls_;
    ngtcp2_crypto_conn_ref reference_{};

    ByteArray<PACKET_SIZE> packet_{};
    size_t burst_left_ = 0;
    Instant last_stream_packet_;

    bool stream_open_ = false;
    SendQueue outgoing_;
    bool finishing_ = false;
    bool finish_sent_ = false;
    Bytes received_;
    bool peer_finished_ = false;

    std::optional<Error> end_;
    std::optional<Packet> farewell_;
};

}  // namespace tulm
